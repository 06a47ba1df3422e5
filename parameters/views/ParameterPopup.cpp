/*
 * Shows a parameter in the shared CompPopup. show keeps a pop-up already showing the same
 * parameter, otherwise makes a new one, and can open the slider's text editor at once. The pop-up
 * holds a title that drags its parent, an expand button and a slider. It sizes itself from the
 * measured widths of the name and the value text. It takes its lock and history from the component
 * that opened it, since it sits outside that component.
 */
#include "parameters/views/ParameterPopup.h"

#include "framework/gui/CompPopup.h"
#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/Parameter.h"

namespace vesk
{
void ParameterPopup::show (Parameter* p, juce::Component* openedBy, bool editText)
{
    auto* compPopup = CompPopup::getInstance();
    if (p == nullptr || compPopup == nullptr)
        return;

    auto* shown = dynamic_cast<ParameterPopup*> (compPopup->getContent());
    auto* popup = shown;

    // A pop-up already showing this parameter is kept, and CompPopup::show is called with no new
    // content instead of building another.
    if (shown != nullptr && shown->getSlider().getParameter() == p)
    {
        CompPopup::show (nullptr, openedBy);
    }
    else
    {
        popup = new ParameterPopup (p, openedBy);
        CompPopup::show (popup, openedBy);
    }

    if (editText)
    {
        // popup is the kept pop-up or the new one here, never null.
        popup->getSlider().showEditor();
        // Opening the editor cancels any pending hide, so the pop-up stays while text is typed.
        CompPopup::cancelHide();
    }
}

ParameterPopup::ParameterPopup (Parameter* p, juce::Component* openedBy)
    : slider (1, p, juce::String(), true),
      opener (openedBy),
      parameter (p)
{
    // Without an icon the pop-up's slider cannot open a pop-up itself.
    slider.setIcon ({});

    addAndMakeVisible (slider);
    addAndMakeVisible (title);
    addAndMakeVisible (expandButton);

    if (p != nullptr)
        extension.reset (p->createPopupExtension());

    // Nothing supplies an extension yet, so there is nothing to expand.
    expandButton.setEnabled (false);

    title.addMouseListener (this, false);
    title.setJustificationType (juce::Justification::centred);
    expandButton.addListener (this);

    updateSize();
}

ParameterPopup::~ParameterPopup()
{
    title.removeMouseListener (this);
    expandButton.removeListener (this);
}

void ParameterPopup::updateSize()
{
    auto* p = parameter.get();
    if (p == nullptr)
        return;

    title.setText (p->getDisplayName(), juce::dontSendNotification);

    juce::GlyphArrangement name;
    // The name is laid out in a block 250 px wide, so a long name wraps and its measured width
    // stays within that block.
    name.addJustifiedText (juce::Font(), p->getDisplayName(), 0.0f, 0.0f, 250.0f, juce::Justification::left);
    const float nameWidth = name.getBoundingBox (0, -1, true).getWidth();

    juce::GlyphArrangement value;
    value.addLineOfText (juce::Font(), p->getText(), 0.0f, 0.0f);
    const float valueWidth = value.getBoundingBox (0, -1, true).getWidth();

    // Example: a name 60 px wide and a value 40 px wide give 60 + 10 = 70. With the expand button
    // enabled the width becomes 70 + rowHeight.
    int width = (int) (juce::jmax (nameWidth, valueWidth) + 10.0f);
    if (expandButton.isEnabled())
        width += rowHeight;

    // Two rows hold the title and the slider. The extension's height is added only while the
    // expand button is toggled on and an extension exists.
    int height = 2 * rowHeight;
    if (expandButton.getToggleState() && extension != nullptr)
        height += extension->getHeight();

    setSize (width, height);
}

void ParameterPopup::resized()
{
    const int w = getWidth();

    title.setBounds (0, 0, w - (expandButton.isEnabled() ? rowHeight : 0), rowHeight);
    expandButton.setBounds (title.getWidth(), title.getY(), rowHeight, rowHeight);
    slider.setBounds (0, title.getHeight(), w, rowHeight);

    if (extension != nullptr && expandButton.getToggleState())
        extension->setBounds (0, slider.getBottom(), w, extension->getHeight());
}

void ParameterPopup::buttonClicked (juce::Button* button)
{
    if (button == &expandButton)
        updateSize();
}

void ParameterPopup::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &title && getParentComponent() != nullptr)
        dragger.startDraggingComponent (getParentComponent(), e);
}

void ParameterPopup::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging the title moves the pop-up's parent, not the pop-up inside it.
    if (e.eventComponent == &title && getParentComponent() != nullptr)
        dragger.dragComponent (getParentComponent(), e, nullptr);
}

void ParameterPopup::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == &title && getParentComponent() != nullptr)
        dragger.startDraggingComponent (getParentComponent(), e);
}

juce::CriticalSection& ParameterPopup::getLock()
{
    // The lock and history are looked up from the opener. If the opener has gone, getComponent
    // gives null and the lookup starts from nothing.
    return LockSource::getLock (opener.getComponent());
}

VeskHistory* ParameterPopup::getHistory()
{
    return VeskHistory::getHistory (opener.getComponent());
}
} // namespace vesk
