/*
 * Implements the parameter slider's gestures and painting, and the toolbar variant that accepts
 * modulation drops. Each editing gesture follows one order: beginDragAll marks the drag starts,
 * values change under the lock found from the slider, and createUndoableChanges turns the moves
 * into undo items in the current transaction, which mouseDown or the first wheel notch begins. The
 * parameter's change messages reach changeListenerCallback, which refreshes text, icon and enabled
 * state and starts the timer that ends both the recent-change display and a wheel series. The
 * mouse, key and wheel handlers that edit return early once the main parameter is gone.
 */
#include "parameters/views/ParameterSlider.h"

#include "framework/gui/FrubelLook.h"
#include "framework/gui/SVGIcon.h"
#include "framework/objects/HelpRenderer.h"
#include "framework/objects/LockSource.h"
#include "framework/objects/ParameterGroup.h"
#include "framework/objects/VeskHistory.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "parameters/ModulationSource.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterInteractionListener.h"
#include "parameters/ParameterOption.h"
#include "parameters/views/ParameterAnalyzer.h"
#include "parameters/views/ParameterPopup.h"

namespace vesk
{
namespace
{
// How long the face keeps showing the value text after a change, and how long a series of wheel
// notches stays one undo transaction after its last notch.
constexpr int recentChangeMs = 500;
} // namespace

// The style argument is not used. The main parameter is the only entry of controlledParameters
// here, so every "all" operation acts on it alone.
ParameterSlider::ParameterSlider (int, Parameter* parameter, const juce::String& undoNameToUse, bool showValueAlways)
    : alwaysShowValue (showValueAlways),
      undoName (undoNameToUse),
      mainParameter (parameter)
{
    // The text editor opens on a double click; losing the focus applies the typed text.
    setEditable (false, true, false);
    setRepaintsOnMouseActivity (true);
    addAndMakeVisible (bevel);

    controlledParameters.add (mainParameter);

    // A null or read-only parameter makes the slider ignore clicks on itself and its children, so
    // none of the editing handlers run.
    const bool readOnly = parameter == nullptr || parameter->isReadOnly();
    setInterceptsMouseClicks (! readOnly, ! readOnly);
    if (! readOnly)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Run once by hand to register as the parameter's listener and load text, icon and enabled
    // state before any change message arrives.
    changeListenerCallback (parameter);
}

ParameterSlider::~ParameterSlider()
{
    // Only the main parameter was registered as a listener; if it is already gone there is nothing
    // to remove.
    if (auto* p = mainParameter.get())
        p->removeChangeListener (this);
}

//==============================================================================
Parameter* ParameterSlider::getParameter() const
{
    if (auto* p = mainParameter.get())
        return p;

    // Fallback for an expired main reference; the first entry may have expired too, which gives
    // null.
    return controlledParameters.isEmpty() ? nullptr : controlledParameters.getReference (0).get();
}

juce::String ParameterSlider::getUndoName() const
{
    if (undoName.isNotEmpty())
        return undoName;

    // Without a given name, the parameter's text converter supplies it; with no parameter or no
    // converter the name is empty.
    if (auto* p = mainParameter.get())
        if (auto* converter = p->getTextConverter())
            return converter->nameText (p);

    return {};
}

void ParameterSlider::setIcon (const juce::String& id)
{
    // The same id again skips reloading the path from the icon sheet.
    if (id == iconName)
        return;

    if (id.isNotEmpty())
    {
        iconPath = SVGIcon::getInstance()->getPath (id);
        // The path arrives at its sheet size, so resized scales it into the face at once.
        resized();
    }
    else
    {
        iconPath.clear();
    }

    iconName = id;
}

bool ParameterSlider::usesPopup()
{
    // All three must hold; setPopupEnabled (false) alone turns the pop-up off for this slider.
    return ParameterGroup::findParameterGroup (this)->allowsPopups() && ! iconPath.isEmpty() && ! popupDisabled;
}

void ParameterSlider::beginDragAll()
{
    Parameter::beginDragAll (controlledParameters);
}

void ParameterSlider::setAllValues (double v)
{
    Parameter::setAllValues (controlledParameters, this, v);
}

void ParameterSlider::createUndoableChanges()
{
    Parameter::createUndoableChanges (controlledParameters, VeskHistory::getHistory (this));
}

juce::Component* ParameterSlider::createAnalyzer()
{
    return new ParameterAnalyzer (mainParameter.get());
}

juce::String ParameterSlider::getFaceText()
{
    auto* p = mainParameter.get();
    if (p == nullptr)
        return {};

    if (! alwaysShowValue && ! iconPath.isEmpty())
        return {};

    if (alwaysShowValue || recentChange || isMouseOverOrDragging())
        return p->getText();

    return getUndoName();
}

bool ParameterSlider::shouldSkipForOptions (Parameter* p) const
{
    // Only a visible slider skips parameters with options, which change through the menu or the
    // toggle on release; a slider with zero alpha still drags them.
    return getAlpha() != 0.0f && p->getNumOptions() > 0;
}

void ParameterSlider::highlightConnections (bool highlighted)
{
    if (auto* p = getParameter())
        p->setConnectionsHighlighted (highlighted);
}

void ParameterSlider::tellInteractionStarted (const juce::MouseEvent& e)
{
    // Parameters are told last to first here but first to last in tellInteractionEnded; each
    // parameter's listeners are told last to first in both.
    for (int i = controlledParameters.size(); --i >= 0;)
        if (auto* p = controlledParameters.getReference (i).get())
            for (int j = p->getNumInteractionListeners(); --j >= 0;)
                if (auto* listener = p->getInteractionListener (j))
                    listener->interactionStarted (p, e);
}

void ParameterSlider::tellInteractionEnded (const juce::MouseEvent& e)
{
    for (auto& weak : controlledParameters)
        if (auto* p = weak.get())
            for (int j = p->getNumInteractionListeners(); --j >= 0;)
                if (auto* listener = p->getInteractionListener (j))
                    listener->interactionEnded (p, e);
}

//==============================================================================
void ParameterSlider::mouseEnter (const juce::MouseEvent&)
{
    // Refreshes the text and marks a recent change, so the face shows the value text on hover.
    changeListenerCallback (mainParameter.get());
    HelpRenderer::showHelp (this, this, true);
    highlightConnections (true);
}

void ParameterSlider::mouseExit (const juce::MouseEvent&)
{
    HelpRenderer::showHelp (nullptr, this, true);
    highlightConnections (false);
}

void ParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    if (mainParameter == nullptr)
        return;

    // The drag starts are marked and the transaction named after the slider is begun before any
    // drag event moves a value, so the whole gesture becomes one undo step.
    HelpRenderer::showHelp (this, this, false);
    tellInteractionStarted (e);
    beginDragAll();
    VeskHistory::beginNewTransaction (getUndoName(), this);

    // Only a left press opens the pop-up, and without its text editor.
    if (usesPopup() && e.mods.isLeftButtonDown())
        ParameterPopup::show (mainParameter.get(), this, false);
}

void ParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (mainParameter == nullptr)
        return;

    // Every drag event sets the value afresh from the drag start, so a drag that comes back to
    // its starting row puts the start value back; the release then records nothing, and the
    // value must not stay where an earlier event of the drag left it.
    const int d = e.getDistanceFromDragStartY();

    for (int i = controlledParameters.size(); --i >= 0;)
    {
        auto* p = controlledParameters.getReference (i).get();
        if (p == nullptr || shouldSkipForOptions (p))
            continue;

        // The step may depend on the held modifiers. The lock is taken per parameter and only
        // around the nudge. Screen y grows downward, so a drag 10 pixels up passes +10 to nudge.
        const double step = p->getStepSize (e.mods, false);
        const juce::ScopedLock sl (LockSource::getLock (this));
        p->nudge (-d, step);
    }
}

void ParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    auto* main = mainParameter.get();
    if (main == nullptr)
        return;

    CompPopup::hideAfter (CompPopup::hideDelayMilliseconds);
    // Showing the menu or recording the changes may delete this slider; this pointer tells
    // afterwards whether it still exists.
    juce::Component::SafePointer<ParameterSlider> self (this);

    if (e.mods.isCommandDown())
    {
        beginDragAll();
        {
            const juce::ScopedLock sl (LockSource::getLock (this));
            main->setValue (nullptr, true, main->getDefaultValue());
        }
        createUndoableChanges();
    }
    else if (main->canStepThroughOptions() && main->getNumOptions() == 2)
    {
        beginDragAll();

        for (int i = controlledParameters.size(); --i >= 0;)
        {
            auto* p = controlledParameters.getReference (i).get();
            if (p == nullptr || p->getNumOptions() == 0)
                continue;

            const auto& options = p->getOptions();
            const double first = options.getFirst()->getValue();
            const double next = p->getValue() == first ? options.getLast()->getValue() : first;

            const juce::ScopedLock sl (LockSource::getLock (this));
            p->setValue (nullptr, true, next);
        }

        createUndoableChanges();
    }
    else if (e.getDistanceFromDragStart() == 0 && (e.mods.isPopupMenu() || main->getNumOptions() > 0))
    {
        main->showContextMenu (this, e.getScreenPosition(), controlledParameters, modulationSlot);
    }
    else if (e.getDistanceFromDragStartY() != 0)
    {
        createUndoableChanges();
    }

    // The end notifications go out only while the slider still exists.
    if (self != nullptr)
        tellInteractionEnded (e);
}

void ParameterSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* main = mainParameter.get();
    if (main == nullptr)
        return;

    // The drag starts are marked first, so whatever the double click changes becomes undo items at
    // the end.
    beginDragAll();

    // A pop-up slider opens the pop-up with its text editor, and an invisible slider only clears
    // its help. Otherwise the label's own handling opens the editor, unless Shift is held or the
    // parameter steps through options.
    if (usesPopup())
        ParameterPopup::show (main, this, true);
    else if (getAlpha() == 0.0f)
        HelpRenderer::clearHelp (this);
    else if (! e.mods.isShiftDown() && ! main->canStepThroughOptions())
        juce::Label::mouseDoubleClick (e);

    createUndoableChanges();
}

void ParameterSlider::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return pressed in any other editor is not this slider's edit.
    if (getCurrentTextEditor() != &editor)
        return;

    auto* main = mainParameter.get();
    if (main == nullptr)
    {
        // With the parameter gone, the typed text is thrown away as on Escape.
        juce::Label::textEditorEscapeKeyPressed (editor);
        return;
    }

    beginDragAll();

    auto* reader = main->getTextReader();
    // Without a text reader the text is read as a plain number: "2.5 dB" gives 2.5, and text with
    // no leading number gives 0.
    const double v = reader != nullptr ? reader->textToValue (main, editor.getText())
                                       : editor.getText().getDoubleValue();
    {
        const juce::ScopedLock sl (LockSource::getLock (this));
        main->setValue (nullptr, true, v);
    }

    // The value is already set when the label's handling closes the editor; the undo item is made
    // afterwards.
    juce::Label::textEditorReturnKeyPressed (editor);
    createUndoableChanges();
}

void ParameterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* main = mainParameter.get();
    // Horizontal or zero-delta events and events forwarded from child components are ignored.
    if (main == nullptr || wheel.deltaX != 0.0f || wheel.deltaY == 0.0f || e.originalComponent != this)
        return;

    // A visible slider does not wheel through options, as in shouldSkipForOptions.
    if (getAlpha() != 0.0f && main->getNumOptions() > 0)
        return;

    // The drag starts are marked on every notch, so each notch becomes its own undo item.
    beginDragAll();
    // One notch moves one step, whatever the size of the notch.
    const double direction = wheel.deltaY < 0.0f ? -1.0 : 1.0;

    // The first notch of a series begins the transaction, and later notches add their items to it
    // until the timer ends the series.
    if (wheelSeries == 0)
        VeskHistory::beginNewTransaction ("change \"" + getUndoName() + "\"", this);

    for (int i = controlledParameters.size(); --i >= 0;)
    {
        if (auto* p = controlledParameters.getReference (i).get())
        {
            const double step = p->getStepSize (e.mods, true);
            const juce::ScopedLock sl (LockSource::getLock (this));
            p->nudge (direction, step);
        }
    }

    createUndoableChanges();
    wheelSeries = 1;

    // The pop-up is shown or placed again on each notch, without its text editor.
    if (usesPopup())
        ParameterPopup::show (main, this, false);
}

//==============================================================================
void ParameterSlider::sliderDragEnded (juce::Slider*)
{
    // Records the move of the main parameter only.
    if (auto* p = mainParameter.get())
        p->createUndoableChange (VeskHistory::getHistory (this));
}

void ParameterSlider::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* p = mainParameter.get())
    {
        // JUCE adds a given listener only once, so repeating this call keeps a single
        // registration.
        p->addChangeListener (this);

        const auto icon = p->getIconName();
        // An empty icon name leaves any icon set earlier in place.
        if (icon.isNotEmpty())
            setIcon (icon);

        // A parameter whose minimum equals its maximum disables the slider.
        const bool enabled = p->getMaximum() != p->getMinimum();
        if (enabled != isEnabled())
            setEnabled (enabled);

        // dontSendNotification keeps the label from telling its listeners about this text.
        setText (p->getText(), juce::dontSendNotification);
    }

    // Runs even with the parameter gone, so the face still refreshes.
    recentChange = true;
    startTimer (recentChangeMs);
    repaint();
}

void ParameterSlider::timerCallback()
{
    // A series ends when this timer fires, which is 500 ms after the last change notification; any
    // pop-up the notches showed is set to hide after the usual delay.
    if (wheelSeries != 0)
    {
        CompPopup::hideAfter (CompPopup::hideDelayMilliseconds);
        wheelSeries = 0;
    }

    recentChange = false;
    repaint();
    // The timer runs once; the next change notification starts it again.
    stopTimer();
}

//==============================================================================
void ParameterSlider::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At zero size there is nothing to lay out, and the icon is not scaled into an empty box.
    if (w <= 0 || h <= 0)
        return;

    // The font follows both the width and the height of the slider.
    setFont (FrubelLook::getFontForHeight ((float) w, (float) h));
    bevel.setBounds (0, 0, w, h);
    juce::Label::resized();

    // The icon keeps its proportions inside the central 80 % of the slider.
    const double iconShare = 0.8;
    // The margin is 0.1, so a 50 by 20 slider fits the icon into the box at 5, 2, sized 40 by 16,
    // keeping its aspect ratio.
    const double margin = (1.0 - iconShare) / 2.0;
    iconPath.scaleToFit ((float) (margin * w), (float) (margin * h), (float) (iconShare * w), (float) (iconShare * h), true);
}

void ParameterSlider::paint (juce::Graphics& g)
{
    auto* p = mainParameter.get();
    // An invisible slider paints nothing, though it may still take mouse events.
    if (p == nullptr || getAlpha() == 0.0f)
        return;

    const float w = (float) getWidth();
    const float h = (float) getHeight();

    if (isOpaque())
        g.fillAll (colourBase);
    else
        FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, w, h, -1.0f);

    const float n = (float) p->getNormalisedValue();
    float origin = 0.0f;
    // origin is where the value bar starts, as a share of the width: 0 for unipolar parameters,
    // the centre's share for bipolar ones. With minimum -1, maximum 1 and centre 0 it is 0.5, so a
    // normalised value of 0.25 fills from 0.25 w to 0.5 w. The range check keeps the division off
    // zero.
    if (p->isBipolar() && p->getMaximum() != p->getMinimum())
    {
        const double minimum = p->getMinimum();
        origin = (float) ((p->getCentreValue() - minimum) / (p->getMaximum() - minimum));
    }

    juce::Colour faceColour = colourWhite;

    // A two-option toggle draws no bar; a nonzero value colours the icon instead.
    if (p->canStepThroughOptions() && p->getNumOptions() == 2)
    {
        faceColour = p->getValue() != 0.0 ? colourHighlight : colourWhite;
    }
    else
    {
        g.setColour (colourHighlight);
        // The bar leaves 2 pixels at the top and bottom; when n equals origin nothing is drawn.
        if (n > origin)
            g.fillRect (origin * w, 2.0f, (n - origin) * w, h - 4.0f);
        else if (origin > n)
            g.fillRect (n * w, 2.0f, (origin - n) * w, h - 4.0f);
    }

    // The same condition as in getFaceText: an icon shows unless the value is always shown.
    if (! alwaysShowValue && ! iconPath.isEmpty())
    {
        g.setColour (faceColour);
        g.setOpacity (0.8f);
        g.fillPath (iconPath);
        g.setOpacity (1.0f);
    }
    else
    {
        FrubelLook::drawBoxText (g, getFaceText(), { 0.0f, 0.0f, w, h }, juce::Justification::centred);
    }

    // Extras go over the face and under the highlight overlays.
    paintExtras (g);

    // The connection overlay comes first, so the hover overlay lies on top of it.
    if (p->anyConnectionActive())
        FrubelLook::fillRoundedBox (g, colourHighlight.withAlpha (0.3f), 0.0f, 0.0f, w, h, -1.0f);

    if (isMouseOverOrDragging())
        FrubelLook::fillRoundedBox (g, colourHighlightTranslucent, 0.0f, 0.0f, w, h, -1.0f);
}

//==============================================================================
// The slider is the drop target itself: JUCE finds it under the mouse, so it needs no target
// component to register through.
ToolbarSlider::ToolbarSlider (int style, Parameter* parameter, const juce::String& undoName, bool alwaysShowValue)
    : ParameterSlider (style, parameter, undoName, alwaysShowValue),
      MarduneDragAndDropTarget (nullptr)
{
}

juce::Array<ModulationSource*> ToolbarSlider::getModulationSources (MarduneTreeItemDragAndDropComponent* payload)
{
    // A null payload gives an empty list, and dragged objects that are not modulation sources are
    // left out.
    juce::Array<ModulationSource*> sources;
    if (payload == nullptr)
        return sources;

    const auto objects = payload->getObjects();
    for (int i = objects.size(); --i >= 0;)
        if (auto* source = dynamic_cast<ModulationSource*> (objects.getUnchecked (i)))
            sources.add (source);

    return sources;
}

bool ToolbarSlider::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    const auto sources = getModulationSources (payload);
    auto* p = getParameter();
    // It needs a parameter, at least one source, and permission for every source.
    return p != nullptr && ! sources.isEmpty() && p->canBeModulatedByAll (sources, false);
}

void ToolbarSlider::itemDropped (int, int, MarduneTreeItemDragAndDropComponent* payload)
{
    auto* p = getParameter();
    if (p == nullptr)
        return;

    // The transaction begins before connecting, so the connection is one undo step.
    VeskHistory::beginNewTransaction ("add modulation", this);
    p->connectSources (getModulationSources (payload), 0, VeskHistory::getHistory (this));
}

ToolbarSlider::~ToolbarSlider() = default;
} // namespace vesk
