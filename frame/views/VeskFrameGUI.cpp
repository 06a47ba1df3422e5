#include "frame/views/VeskFrameGUI.h"

#include "frame/Product.h"
#include "frame/VeskFrame.h"
#include "frame/views/EditorMemory.h"
#include "frame/views/FrameToolbar.h"
#include "frame/views/OpenGLSupport.h"
#include "framework/gui/FrubelLook.h"
#include "framework/objects/SavedPath.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/views/ParameterAnalyzer.h"
#include "parameters/views/ParameterSlider.h"

#include <atomic>
#include <utility>

namespace vesk
{
namespace
{
std::atomic<bool> openGLEnabled { true };

// Editors alive in the process: the last one to go hands JUCE's default look back.
int liveEditors = 0;
} // namespace

VeskFrameGUI::VeskFrameGUI (VeskFrame& frameToEdit)
    : juce::AudioProcessorEditor (frameToEdit),
      LayoutSlotProvider (&frameToEdit.getLayoutStore(), this),
      frame (frameToEdit)
{
    constrainer.setMinimumSize (minimumWidth, minimumHeight);
    setResizable (true, false);
    setConstrainer (&constrainer);

    commands.addArray ({ saveCommand, saveAsCommand, openCommand, newCommand, undoCommand, redoCommand,
                         quitCommand, preferencesCommand, fullScreenCommand });

    // Pop-up menus and alert windows draw with JUCE's default look; the editor's own tree
    // inherits the look from the editor.
    ++liveEditors;
    if (auto* look = frame.getLook())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (look);
        setLookAndFeel (look);
    }

    frame.addChangeListener (this);

    addChildComponent (resizeCorner);
    resizeCorner.setAlwaysOnTop (true);
    resizeCorner.setAlpha (0.0f);

    setWantsKeyboardFocus (true);
    grabKeyboardFocus();

    if (auto* product = frame.getProduct())
        helpBar = product->createStatusBar();

    if (helpBar != nullptr)
        addAndMakeVisible (*helpBar);

    // The Standalone's log goes to a console its user does not see: what a listing could not show
    // (names left out, a folder that cannot be read) is said in the help bar too, from before the
    // preset bar first lists its folders.
    if (frame.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        if (auto* notice = ListingNotice::getInstance())
            notice->addChangeListener (this);

    changeListenerCallback (&frame);

    addMouseListener (this, true);

    if (openGLEnabled && canUseOpenGL())
    {
        openGLRequested = true;
        openGLContext.attachTo (*this);
    }

    sizingItself = false;
}

VeskFrameGUI::~VeskFrameGUI()
{
    // A menu open over the editor goes with it. JUCE lets one whose target has gone go only once
    // the pointer has been over it, and one attached to nothing not at all.
    juce::PopupMenu::dismissAllActiveMenus();

    openGLContext.detach();
    frame.removeChangeListener (this);
    if (auto* notice = ListingNotice::getInstanceWithoutCreating())
        notice->removeChangeListener (this);

    if (auto* window = desktopWindow.getComponent())
        window->removeKeyListener (frame.getKeyMappings());

    removeMouseListener (this);

    if (helpBar != nullptr)
        helpBar->deleteAllChildren();

    content.reset();
    toolbar.reset();
    helpBar.reset();

    setConstrainer (nullptr);
    setLookAndFeel (nullptr);

    if (--liveEditors == 0 && frame.getLook() != nullptr
        && &juce::LookAndFeel::getDefaultLookAndFeel() == frame.getLook())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // What the editor drew with (its OpenGL context, or in software its window's image, which
    // goes with the window right after) has been let go: the memory goes back to the system.
    releaseEditorMemorySoon();
}

void VeskFrameGUI::setOpenGLEnabled (bool enabled)
{
    openGLEnabled = enabled;
}

bool VeskFrameGUI::isOpenGLEnabled()
{
    return openGLEnabled;
}

bool VeskFrameGUI::isUsingOpenGL() const
{
    return openGLRequested && openGLContext.isAttached();
}

int VeskFrameGUI::getHelpHeightForWidth (int width)
{
    if (width <= 0)
        return rowHeight;

    const auto rows = (int) (600.0 / (double) width);
    return juce::jmax (rowHeight, rows * rowHeight);
}

int VeskFrameGUI::getHelpHeight() const
{
    return getHelpHeightForWidth (content != nullptr ? content->getWidth() : getWidth());
}

int VeskFrameGUI::getToolbarHeightForWidth (int width) const
{
    if (toolbar == nullptr)
        return 0;

    if (auto* bar = dynamic_cast<const FrameToolbar*> (toolbar.get()))
        return bar->getHeightForWidth (width);

    return toolbar->getHeight();
}

//==============================================================================
void VeskFrameGUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* notice = ListingNotice::getInstanceWithoutCreating(); notice != nullptr && source == notice)
    {
        showNotice (notice->getText());
        return;
    }

    if (desktopWindow != nullptr)
        resizeCorner.setVisible (! frame.isFullScreen());

    auto* product = frame.getProduct();

    if (content == nullptr && product != nullptr)
    {
        content = product->createGUI();
        if (content != nullptr)
        {
            addSlot (content.get(), contentSlot);
            addAndMakeVisible (*content);
        }
    }

    if (toolbar == nullptr && product != nullptr)
    {
        toolbar = product->createToolbar();
        if (toolbar != nullptr)
            addAndMakeVisible (*toolbar);
    }

    if (getParentComponent() != nullptr)
    {
        // A restored state may carry another size; the editor follows it.
        const bool sizeChanged = frame.getEditorWidth() != getWidth() || frame.getEditorHeight() != getHeight();
        if (! frame.isFullScreen() && sizeChanged)
        {
            takeSizeFromFrame();
        }
        else
        {
            if (! frame.isFullScreen())
                sizeInFrame = { frame.getEditorWidth(), frame.getEditorHeight() };
            resized();
        }
    }
    else if (content != nullptr && content->getWidth() >= 1 && content->getHeight() >= 1)
    {
        childBoundsChanged (content.get());
    }
    else if (! frame.isFullScreen())
    {
        takeSizeFromFrame();
    }

    placeAllOverlays();
}

void VeskFrameGUI::takeSizeFromFrame()
{
    const juce::ScopedValueSetter<bool> own (sizingItself, true);
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();

    auto largest = display != nullptr && ! display->userArea.isEmpty()
                       ? display->userArea.withZeroOrigin()
                       : juce::Rectangle<int> (largestUnknownDisplayWidth, largestUnknownDisplayHeight);

    setSize (juce::jmax (minimumWidth, juce::jmin (frame.getEditorWidth(), largest.getWidth())),
             juce::jmax (minimumHeight, juce::jmin (frame.getEditorHeight(), largest.getHeight())));

    // An editor that already had the size it takes is not laid out again, so the frame is given
    // the size it really has here: a state asking for more is not kept as it asked.
    if (! frame.isFullScreen())
        keepSize (getWidth(), getHeight());

    // The host now fits its window to the new size: the editor settles again once it has drawn
    // itself there.
    settled = false;
    repaint();
}

void VeskFrameGUI::keepSize (int width, int height)
{
    frame.setEditorSize (width, height);
    sizeInFrame = { frame.getEditorWidth(), frame.getEditorHeight() };
}

VeskHistory* VeskFrameGUI::getHistory()
{
    return &frame.getHistory();
}

juce::CriticalSection& VeskFrameGUI::getLock()
{
    return frame.getLock();
}

//==============================================================================
void VeskFrameGUI::resized()
{
    const int w = getWidth(), h = getHeight();

    const int toolbarHeight = getToolbarHeightForWidth (0);
    if (toolbar != nullptr)
        toolbar->setBounds (0, 0, w, toolbarHeight);

    // The content view is about to take the editor's width, so the help bar is sized for that.
    int helpHeight = 0;
    if (helpBar != nullptr)
    {
        helpHeight = getHelpHeightForWidth (w);
        helpBar->setBounds (0, h - helpHeight, w, helpHeight);
        if (auto* first = helpBar->getChildComponent (0))
            first->setBounds (0, 0, helpBar->getWidth(), helpHeight);
    }

    if (content != nullptr)
        content->setBounds (0, toolbarHeight, w, h - helpHeight - toolbarHeight);

    resizeCorner.setBounds (w - rowHeight, h - rowHeight, rowHeight, rowHeight);

    // A size below the minimum is none the editor can have: a host passes it through such sizes
    // as it embeds it. Full screen keeps the size the frame holds.
    if (frame.isFullScreen() || w < minimumWidth || h < minimumHeight)
        return;

    // The size it takes as it opens, or from a restored state, is kept, and is no news to the
    // host.
    if (sizingItself)
    {
        keepSize (w, h);
        return;
    }

    // A size a person gives (dragging the corner, or the window the editor has settled in) comes
    // once the editor has drawn itself. Before that, and between a restored state and the editor
    // following it, a size is one a host passes the editor through. So is every size given with
    // no person at work: a host fitting the editor to its own window.
    const auto before = std::make_pair (frame.getEditorWidth(), frame.getEditorHeight());
    if (! settled || before != sizeInFrame || std::make_pair (w, h) == before)
        return;

    if (! followingContent && ! isAPersonResizing())
        return;

    keepSize (w, h);

    // Saved state the host should know of, when the editor shows.
    if (isShowing() && sizeInFrame != before)
        frame.tellHostOfStateChange();
}

void VeskFrameGUI::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != content.get())
        return;

    const int cw = content->getWidth(), ch = content->getHeight();
    const int helpHeight = helpBar != nullptr ? getHelpHeightForWidth (cw) : 0;
    const juce::ScopedValueSetter<bool> following (followingContent, true);
    setSize (cw, ch + helpHeight + getToolbarHeightForWidth (cw));
}

bool VeskFrameGUI::isAPersonResizing() const
{
    if (resizeCorner.held)
        return true;

    // Off screen nothing but the corner resizes the editor, and there may be no display to ask.
    if (! isShowing())
        return false;

    // Asking the server changes what JUCE believes of the buttons of its own windows; a button
    // held over another program's window is none of theirs.
    const auto known = juce::ModifierKeys::currentModifiers;
    const bool held = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    juce::ModifierKeys::currentModifiers = known;
    return held;
}

void VeskFrameGUI::ResizeCorner::mouseDown (const juce::MouseEvent& e)
{
    held = true;
    juce::ResizableCornerComponent::mouseDown (e);
}

void VeskFrameGUI::ResizeCorner::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseUp (e);
    held = false;
}

void VeskFrameGUI::paint (juce::Graphics& g)
{
    g.fillAll (colourBase);
}

void VeskFrameGUI::paintOverChildren (juce::Graphics&)
{
    // Called whenever any part of the editor is drawn (its own paint is left out where its parts
    // cover it).
    if (! settled && getWidth() >= minimumWidth && getHeight() >= minimumHeight)
        settled = true;
}

//==============================================================================
int VeskFrameGUI::getDelay()
{
    if (auto* product = frame.getProduct())
        return (int) (product->getHelpDelay().getValue() * 1000.0);

    return HelpRenderer::getDelay();
}

void VeskFrameGUI::mouseEnter (const juce::MouseEvent& e)
{
    auto* c = e.eventComponent;
    if (c == nullptr || c == this || helpBar == nullptr)
        return;

    if (c == helpBar.get() || helpBar->isParentOf (c))
        return;

    auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (c);
    if (tooltipClient == nullptr || dynamic_cast<HelpCompSource*> (c) != nullptr)
        return;

    // An empty tooltip cancels help that is waiting; help already shown stays.
    setHelpComp (tooltipClient->getTooltip().isNotEmpty() ? c : nullptr);
}

void VeskFrameGUI::showInHelpBar (juce::Component* help)
{
    helpBar->deleteAllChildren();

    if (help == nullptr)
        return;

    help->setBounds (0, 0, helpBar->getWidth(), getHelpHeight());
    helpBar->addAndMakeVisible (help);
}

void VeskFrameGUI::renderHelpFor (juce::Component* component)
{
    if (helpBar == nullptr || component == nullptr)
        return;

    auto* label = new juce::Label ({}, {});
    if (auto* client = dynamic_cast<juce::TooltipClient*> (component))
        label->setText (client->getTooltip(), juce::dontSendNotification);

    showInHelpBar (label);
}

void VeskFrameGUI::showNotice (const juce::String& text)
{
    if (helpBar == nullptr || text.isEmpty())
        return;

    showInHelpBar (new juce::Label ({}, text));
}

void VeskFrameGUI::renderHelpFor (HelpCompSource* source)
{
    if (helpBar == nullptr || source == nullptr)
        return;

    showInHelpBar (source->createHelpComponent());
}

void VeskFrameGUI::clearHelpDisplay()
{
    // The value shown in the help bar can then be typed.
    if (helpBar != nullptr)
        if (auto* analyzer = dynamic_cast<ParameterAnalyzer*> (helpBar->getChildComponent (0)))
            if (auto* slider = analyzer->getSlider())
                slider->showEditor();
}

//==============================================================================
void VeskFrameGUI::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    auto& history = frame.getHistory();

    if (commandID == undoCommand)
    {
        const auto text = "undo: " + history.getUndoDescription();
        result.setInfo (text, text, "edit", 0);
        result.addDefaultKeypress ('z', juce::ModifierKeys::ctrlModifier);
        result.setActive (history.canUndo());
    }
    else if (commandID == redoCommand)
    {
        const auto text = "redo: " + history.getRedoDescription();
        result.setInfo (text, text, "edit", 0);
        result.addDefaultKeypress ('y', juce::ModifierKeys::ctrlModifier);
        result.setActive (history.canRedo());
    }
    else
    {
        fillCommandInfo (commandID, result);
    }
}

bool VeskFrameGUI::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case saveCommand:
            saveWithChooser();
            return true;

        case saveAsCommand:
        case openCommand:
        case preferencesCommand:
            return true;

        case newCommand:
            frame.resetAll();
            return true;

        case undoCommand:
        case redoCommand:
        {
            // Under the frame lock, as the undo panel's buttons do.
            const juce::ScopedLock sl (frame.getLock());
            if (info.commandID == undoCommand)
                frame.getHistory().undo();
            else
                frame.getHistory().redo();
            return true;
        }

        case quitCommand:
            // Inside a host the editor only resets. The Standalone program ends as when its window
            // is closed, keeping the state the person had: a reset first would leave it the reset
            // state to keep.
            if (! quitIfStandalone())
                frame.resetAll();
            return true;

        case fullScreenCommand:
            frame.setFullScreen (! frame.isFullScreen());
            frame.sendChangeMessage();
            return true;

        default:
            return performOnNextTarget (info);
    }
}

void VeskFrameGUI::saveWithChooser()
{
    auto* product = frame.getProduct();
    if (product == nullptr)
        return;

    auto root = std::make_shared<juce::XmlElement> (XmlAble::makeValidTagName (product->getName()));
    {
        // The state as it is now, read while no restore on another thread changes it.
        const juce::ScopedLock sl (frame.getStateLock());
        product->addToXml (root.get(), xmlMode::hostState);
    }

    // JUCE's own browser, kept as a member while it is open; no helper process is started.
    chooser = std::make_unique<juce::FileChooser> ("save", juce::File(), "*.xml", false);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [root] (const juce::FileChooser& fc) {
                              const auto file = fc.getResult();
                              if (file != juce::File() && ! isChosenFileTooLong (file))
                                  root->writeTo (file);
                          });
}

//==============================================================================
void VeskFrameGUI::parentHierarchyChanged()
{
    if (desktopWindow == nullptr)
    {
        // Key presses reach the commands only in a window of our own (the Standalone); inside a
        // host's window the host keeps its keys.
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        {
            desktopWindow = window;
            window->addKeyListener (frame.getKeyMappings());
            frame.registerAllCommandsForTarget (this);
            // In a window of its own the corner is the window's resizer, and shows as one.
            resizeCorner.setAlpha (1.0f);
            resizeCorner.setVisible (! frame.isFullScreen());
        }
    }
}

void VeskFrameGUI::componentBroughtToFront (juce::Component& c)
{
    if (&c == desktopWindow.getComponent() && frame.isFullScreen())
        toFront (true);
}
} // namespace vesk
