/*
 * Implements the base list row. It listens to its item and to the selection of the list the item
 * was in when the row was made, and repaints on a change from either. It turns mouse presses into
 * selection changes through that list's selection. Its delete button moves the item into a
 * history's trash. The item and list are reached only through weak references, so a row that
 * outlives its item draws only its background and ignores input.
 */
#include "parameters/views/AudioItemCompLight.h"

#include "framework/gui/FrubelLook.h"
#include "framework/objects/List.h"
#include "framework/objects/ListItem.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/views/ParameterSlider.h"

namespace vesk
{
namespace
{
juce::ChangeBroadcaster* broadcasterOf (ListItem* item)
{
    // The cast reaches the ChangeBroadcaster base of the item, so the row hears the item's own
    // changes.
    return static_cast<juce::ChangeBroadcaster*> (item);
}
} // namespace

AudioItemCompLight::AudioItemCompLight (ListItem* itemToShow)
    : item (itemToShow), nameLabel (itemToShow)
{
    deleteButton.setName ({});

    if (itemToShow != nullptr)
        broadcasterOf (itemToShow)->addChangeListener (this);

    setWantsKeyboardFocus (true);

    addAndMakeVisible (nameLabel);
    addAndMakeVisible (deleteButton);
    deleteButton.addListener (this);

    if (itemToShow != nullptr)
        list = itemToShow->getList();

    if (auto* l = list.get())
        l->getSelection().addChangeListener (this);

    nameLabel.addMouseListener (this, false);
    nameLabel.setJustificationType (juce::Justification::centred);
}

AudioItemCompLight::~AudioItemCompLight()
{
    if (auto* l = list.get())
        l->getSelection().removeChangeListener (this);

    if (auto* i = item.get())
        broadcasterOf (i)->removeChangeListener (this);

    nameLabel.removeMouseListener (this);
    deleteButton.removeListener (this);
}

ListItem* AudioItemCompLight::getItem() const
{
    return item.get();
}

List* AudioItemCompLight::getItemList() const
{
    if (auto* i = item.get())
        return i->getList();

    return nullptr;
}

bool AudioItemCompLight::isSliderEvent (const juce::MouseEvent& e)
{
    return dynamic_cast<ParameterSlider*> (e.eventComponent) != nullptr;
}

//==============================================================================
void AudioItemCompLight::mouseDown (const juce::MouseEvent& e)
{
    // A press the row leaves alone must not let an earlier press select on this release.
    selectOnMouseUp = false;

    if (isSliderEvent (e))
        return;

    auto* l = getItemList();
    if (l == nullptr)
        return;

    // The selection decides now whether this press selects only on release, for example a plain
    // click on an already selected item; the answer is kept for mouseUp.
    selectOnMouseUp = l->getSelection().addToSelectionOnMouseDown (item.get(), e.mods);
}

void AudioItemCompLight::mouseUp (const juce::MouseEvent& e)
{
    const bool dragged = e.mouseWasDraggedSinceMouseDown();

    if (auto* l = getItemList())
        l->getSelection().addToSelectionOnMouseUp (item.get(), e.mods, dragged, selectOnMouseUp);

    auto* i = item.get();
    // The context menu opens only for a removable item that is still in a list, on a pop-up click
    // that did not drag.
    if (i != nullptr && i->canBeRemoved() && e.mods.isPopupMenu() && ! dragged && i->getList() != nullptr)
        i->showContextMenu (e);
}

//==============================================================================
void AudioItemCompLight::paint (juce::Graphics& g)
{
    FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);

    auto* l = getItemList();
    // The selection highlight fills only the name label's rounded area, not the whole row.
    if (l != nullptr && l->getSelection().isSelected (item.get()))
    {
        g.setColour (colourHighlight);
        g.fillRoundedRectangle (nameLabel.getBounds().toFloat(), FrubelLook::getCornerSize());
    }
}

void AudioItemCompLight::paintOverChildren (juce::Graphics& g)
{
    if (auto* i = item.get())
    {
        if (i->isHighlighted())
        {
            // The highlight overlay is drawn over the children, so it also shades the buttons and
            // label.
            g.setColour (juce::Colours::grey.withAlpha (0.3f));
            g.fillRect (getLocalBounds());
        }
    }
}

void AudioItemCompLight::resized()
{
    // Example: width 120 and rowHeight 20 give the name 0–100 and delete 100–120. jmax keeps the
    // label width at zero when the row is narrower than a button.
    const int labelWidth = juce::jmax (0, getWidth() - rowHeight);
    nameLabel.setBounds (0, 0, labelWidth, rowHeight);
    deleteButton.setBounds (labelWidth, 0, rowHeight, rowHeight);
}

//==============================================================================
bool AudioItemCompLight::canRemoveItem (ListItem& i) const
{
    return i.canBeRemoved();
}

void AudioItemCompLight::removeItem (const juce::String& transactionName)
{
    auto* i = item.get();
    if (i == nullptr || ! canRemoveItem (*i))
        return;

    // The history above the row is preferred. The item's own history is used only when none is
    // found. With neither, the item goes to the trash with no transaction begun.
    auto* history = VeskHistory::getHistory (this);
    if (history == nullptr)
        history = i->getHistory();

    if (history != nullptr)
        history->beginNewTransaction (transactionName);

    i->moveToTrash (true, history);
}

void AudioItemCompLight::buttonClicked (juce::Button* button)
{
    // Other buttons of derived rows reach here and are ignored.
    if (button != &deleteButton)
        return;

    // The undo step is named after the item: "remove <name>".
    if (auto* i = item.get())
        removeItem ("remove " + i->getName());
}

void AudioItemCompLight::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Any change of the item or of the list's selection repaints, which redraws both the selection
    // highlight and the item's highlight.
    repaint();
}
} // namespace vesk
