/*
 * Opens small always-on-top editor windows for named objects and keeps them in a process-wide
 * list, so they can be found, raised or closed by owner. show makes the window: on the desktop, or
 * as a centred child of the component of the layout slot provider above the anchor. attach then
 * wires content, owner and title. A window retitles itself on its owner's change messages, and
 * closes every window of that owner when its content is deleted. For alert-window content it
 * records the command ID of the last button clicked. The list closes any windows still open when
 * it is deleted at shutdown.
 */
#include "framework/gui/QuickEditorWindow.h"

#include "framework/gui/LayoutSlotProvider.h"
#include "framework/objects/NamedObject.h"

namespace vesk
{

namespace
{
    // Every window show() made, in creation order. Deleted with JUCE's other shutdown objects,
    // while windows can still be taken down, and never by static destruction.
    class OpenWindows : public juce::DeletedAtShutdown
    {
    public:
        OpenWindows() = default;
        ~OpenWindows() override
        {
            // Windows are closed before the instance pointer is cleared; each window's destructor
            // looks the list up again.
            closeAll();
            clearSingletonInstance();
        }

        void closeAll()
        {
            // Each window is taken from the end before it is deleted, so its destructor finds
            // nothing left to remove. The emptiness test each pass copes with deletions that close
            // other windows.
            while (! windows.isEmpty())
                delete windows.removeAndReturn (windows.size() - 1);
        }

        juce::Array<QuickEditorWindow*> windows;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OpenWindows)
    };

    JUCE_IMPLEMENT_SINGLETON (OpenWindows)

    juce::Array<QuickEditorWindow*>* openWindows (bool create)
    {
        // Lookups and destructors pass false, so they never make a list, for example after it was
        // deleted at shutdown.
        auto* list = create ? OpenWindows::getInstance() : OpenWindows::getInstanceWithoutCreating();
        return list != nullptr ? &list->windows : nullptr;
    }
} // namespace

QuickEditorWindow::QuickEditorWindow (const juce::String& title, bool onDesktop)
    : juce::ResizableWindow (title, onDesktop)
{
}

QuickEditorWindow::~QuickEditorWindow()
{
    // The content is taken out by the window's own pointer before it is deleted, so that its
    // deletion does not come back here.
    if (auto* content = getContentComponent())
    {
        content->removeComponentListener (this);
        clearContentComponent();
        delete content;
    }

    if (ownerBroadcaster != nullptr)
        ownerBroadcaster->removeChangeListener (this);

    // The list may already be gone at shutdown, and then there is nothing to remove.
    if (auto* list = openWindows (false))
        list->removeAllInstancesOf (this);
}

QuickEditorWindow* QuickEditorWindow::show (NamedObject* owner, juce::Component* content, juce::Component* anchor,
                                            const juce::String& prefix, const juce::String& suffix)
{
    // Without an owner or content no window is made and null is returned.
    if (owner == nullptr || content == nullptr)
        return nullptr;

    // Content of zero width or height gets 100 x 100, so the window opens with a usable size.
    if (content->getWidth() < 1 || content->getHeight() < 1)
        content->setSize (100, 100);

    // A window shown inside a provider's component never needs a desktop window of its own.
    auto* provider = LayoutSlotProvider::findFor (anchor);
    auto* window = new QuickEditorWindow (prefix + owner->getName() + suffix,
                                          provider == nullptr || provider->getComponent() == nullptr);
    window->attach (owner, content, anchor, prefix, suffix);
    return window;
}

void QuickEditorWindow::attach (NamedObject* newOwner, juce::Component* content, juce::Component* anchor,
                                const juce::String& prefix, const juce::String& suffix)
{
    // -1 marks that no alert button has been clicked yet.
    lastCommandId = -1;
    setAlwaysOnTop (true);

    // Each button of an alert window reports to buttonClicked, which records its command ID.
    if (auto* alert = dynamic_cast<juce::AlertWindow*> (content))
        for (int i = alert->getNumChildComponents(); --i >= 0;)
            if (auto* button = dynamic_cast<juce::Button*> (alert->getChildComponent (i)))
                button->addListener (this);

    // The window sizes itself to the content but does not own it; the destructor deletes it
    // explicitly.
    setContentNonOwned (content, true);
    content->addComponentListener (this);
    // Resizable by its border, without a corner; set before placing, as the border adds size.
    setResizable (true, false);

    if (auto* provider = LayoutSlotProvider::findFor (anchor))
    {
        if (auto* providerComponent = provider->getComponent())
        {
            providerComponent->addAndMakeVisible (this);
            // Centred in the provider's component at the size the content gave the window.
            centreWithSize (getWidth(), getHeight());
        }
    }

    owner = newOwner;
    openWindows (true)->add (this);

    titlePrefix = prefix;
    titleSuffix = suffix;
    // Listening to the owner lets changeListenerCallback retitle the window when the owner
    // changes.
    ownerBroadcaster = static_cast<juce::ChangeBroadcaster*> (owner);
    ownerBroadcaster->addChangeListener (this);
}

juce::String QuickEditorWindow::makeTitle() const
{
    return titlePrefix + (owner != nullptr ? owner->getName() : juce::String()) + titleSuffix;
}

bool QuickEditorWindow::bringToFrontFor (const NamedObject* owner)
{
    if (auto* list = openWindows (false))
    {
        // The list is searched from the newest end, so the most recently opened window of the
        // owner is raised.
        for (int i = list->size(); --i >= 0;)
        {
            if (auto* window = list->getUnchecked (i); window->owner == owner)
            {
                window->setVisible (true);
                window->toFront (true);
                return true;
            }
        }
    }

    return false;
}

void QuickEditorWindow::closeAllFor (const NamedObject* owner)
{
    auto* list = openWindows (false);
    if (list == nullptr)
        return;

    // Taken out of the list before it is deleted: a window's deletion may close others.
    for (int i = list->size(); --i >= 0;)
        if (i < list->size() && list->getUnchecked (i)->owner == owner)
            delete list->removeAndReturn (i);
}

void QuickEditorWindow::closeAll()
{
    if (auto* list = OpenWindows::getInstanceWithoutCreating())
        list->closeAll();
}

int QuickEditorWindow::getNumOpenWindows()
{
    auto* list = openWindows (false);
    return list != nullptr ? list->size() : 0;
}

QuickEditorWindow* QuickEditorWindow::getOpenWindow (int index)
{
    auto* list = openWindows (false);
    // Array's operator[] gives null for an index out of range.
    return list != nullptr ? list->operator[] (index) : nullptr;
}

void QuickEditorWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages from any other broadcaster leave the title as it is.
    if (source != nullptr && source == ownerBroadcaster)
        setName (makeTitle());
}

void QuickEditorWindow::componentBeingDeleted (juce::Component& component)
{
    if (&component != getContentComponent())
        return;

    component.removeComponentListener (this);
    // The dying content is detached without being deleted. closeAllFor then deletes every window
    // of this owner, this one included, so nothing may follow that touches members.
    setContentNonOwned (nullptr, false);
    closeAllFor (owner);
}

void QuickEditorWindow::buttonClicked (juce::Button* button)
{
    // Keeps only the last click; the content can read it later as the command that was chosen.
    lastCommandId = button->getCommandID();
}

} // namespace vesk
