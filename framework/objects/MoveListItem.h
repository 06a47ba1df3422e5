#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vesk
{
class List;
class ListItem;
class VeskHistory;

// The undoable move of a list item from its current list and index to another list and index.
// An item in no list counts as coming from the history's trash, so undoing its insertion moves
// it into the trash. A move whose item or target list has been deleted does nothing and fails.
class MoveListItem : public juce::UndoableAction
{
public:
    MoveListItem (ListItem* item, List* destination, VeskHistory* history, int destinationIndex);

    bool perform() override;
    bool undo() override;

private:
    struct End
    {
        juce::WeakReference<List> list;
        bool hadList = false;
        int index = -1;
    };

    bool moveTo (const End& target);

    End source, destination;
    juce::WeakReference<ListItem> item;
    juce::WeakReference<VeskHistory> history;
};
} // namespace vesk
