#pragma once

#include "framework/gui/SVGIcon.h"
#include "framework/objects/NamableObjectLabel.h"

namespace vesk
{
class List;
class ListItem;

// The row of any list item: its name in an editable label and a delete button, selection by
// mouse following the rules of juce::SelectedItemSet, and the item's context menu on a pop-up
// click. It holds only weak references: a row whose item has gone ignores every click.
class AudioItemCompLight : public juce::Component,
                           public juce::ChangeListener,
                           public juce::Button::Listener
{
public:
    explicit AudioItemCompLight (ListItem* item);
    ~AudioItemCompLight() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    ListItem* getItem() const;
    NamableObjectLabel& getNameLabel() noexcept { return nameLabel; }
    IconButton& getDeleteButton() noexcept { return deleteButton; }

protected:
    // Whether the row's delete button may remove the item now.
    virtual bool canRemoveItem (ListItem& item) const;

    // Moves the item into the trash of the history found above the row (else the item's own),
    // as one transaction of that name, when canRemoveItem allows it.
    void removeItem (const juce::String& transactionName);

    // Presses on a slider inside a derived row belong to the slider, not to the row.
    static bool isSliderEvent (const juce::MouseEvent& e);

    // The list the item is in now, when the item still exists.
    List* getItemList() const;

private:
    juce::WeakReference<ListItem> item;
    juce::WeakReference<List> list;
    NamableObjectLabel nameLabel;
    IconButton deleteButton { "delete", {} };
    bool selectOnMouseUp = false;

    JUCE_DECLARE_NON_COPYABLE (AudioItemCompLight)
};
} // namespace vesk
