/*
 * Checks lists of saved items: moving items within and between lists and into the history's trash,
 * undo and redo of those moves, the change messages that lists and histories send, and the order
 * in which a list, the trash and the history delete what they hold. Item writes each hook call and
 * its own deletion into a shared log, so the tests compare callback order as strings. A
 * VeskHistory holds both the undo steps and a trash list, and items moved there stay alive until
 * the history is cleared or destroyed. Histories are also found from components by searching their
 * parents.
 */
#include <gtest/gtest.h>

#include "framework/objects/HistorySource.h"
#include "framework/objects/MoveListItem.h"
#include "framework/objects/OwnedList.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/VeskHistory.h"
#include "framework/objects/XmlAbleListItem.h"
#include "tests/framework/objects/ChangeCounter.h"

namespace
{
using vesk::test::ChangeCounter;
using Log = std::vector<juce::String>;

// A saved list item that writes its hooks and its deletion into a log.
class Item : public vesk::XmlAbleListItem, public vesk::SimpleNamableObject
{
public:
    // ListItem is initialized here by name although Item does not derive from it directly, so it
    // is a virtual base, and this is where an item's history is given.
    Item (const juce::String& name, Log& l, vesk::VeskHistory* h = nullptr) : vesk::ListItem (h), log (l)
    {
        setName (name);
    }

    ~Item() override { log.push_back ("deleted " + getName()); }

    juce::String getClassTag() const override { return "item"; }
    void saveMembers (juce::XmlElement*, int) override {}
    void restoreMembers (juce::XmlElement*, int, vesk::VeskHistory*) override {}

    void movedToList (vesk::List*) override { log.push_back ("moved"); }
    void trashed (bool, vesk::VeskHistory*) override { log.push_back ("trashed"); }
    void aboutToBeTrashed (vesk::VeskHistory*) override { log.push_back ("aboutToBeTrashed"); }
    void listWillChange (vesk::List*, int, bool, vesk::VeskHistory*) override { log.push_back ("listWillChange"); }

    Log& log;
};

using ItemList = vesk::OwnedList<Item>;

// Joins the item names in list order, for example "a,b,c".
juce::String namesIn (const vesk::List& list)
{
    juce::StringArray names;
    for (int i = 0; i < list.size(); ++i)
        names.add (list.getItem (i)->getName());
    return names.joinIntoString (",");
}

struct ListFixture : ::testing::Test
{
    // Index -1 appends, and false with a null history makes the move without an undo step.
    Item* add (const juce::String& name)
    {
        auto* item = new Item (name, log);
        item->moveToList (&list, -1, false, nullptr);
        return item;
    }

    // log is declared first so it outlives the list and the history, whose items write into it as
    // they are deleted; list comes after history and is destroyed before it.
    Log log;
    vesk::VeskHistory history;
    ItemList list { &history };
};

TEST_F (ListFixture, RemovalUndoAndRedoMoveTheSameObjectThroughTheTrash)
{
    auto* a = add ("a");
    auto* b = add ("b");
    add ("c");
    // The id is kept to show that undo brings back the same object rather than a new one.
    const auto id = b->getId();
    log.clear();

    history.beginNewTransaction ("remove b");
    // No history is passed, yet the step is recorded under the open transaction, as the undo
    // description shows.
    b->moveToTrash (true, nullptr);
    EXPECT_EQ (namesIn (list), "a,c");
    EXPECT_EQ (b->getList(), &history.getTrash());
    EXPECT_EQ (log, (Log { "aboutToBeTrashed", "listWillChange", "moved", "trashed" }));
    EXPECT_EQ (history.getUndoDescription(), "remove b");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (namesIn (list), "a,b,c");
    EXPECT_EQ (list.getItem (1), b);
    EXPECT_EQ (b->getId(), id);
    EXPECT_EQ (b->getName(), "b");
    EXPECT_EQ (history.getTrash().size(), 0);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (namesIn (list), "a,c");
    EXPECT_EQ (history.getTrash().getItem (0), b);
    EXPECT_EQ (list.getItem (0), a);
}

TEST_F (ListFixture, MovesWithinAListAndToTheSamePlace)
{
    auto* a = add ("a");
    add ("b");
    auto* c = add ("c");
    log.clear();

    ChangeCounter changes (list);
    // Moving c to the index it already has calls no hook and sends no change.
    c->moveToList (&list, 2, false, nullptr);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (changes.flush(), 0);

    // Appending c to its own list logs "moved" even though the order is unchanged, unlike the same
    // move made by index.
    c->moveToList (&list, -1, false, nullptr);
    EXPECT_EQ (log, Log { "moved" });
    EXPECT_EQ (namesIn (list), "a,b,c");

    history.beginNewTransaction ("move a");
    a->moveToList (&list, 1, true, nullptr);
    EXPECT_EQ (namesIn (list), "b,a,c");
    history.undo();
    EXPECT_EQ (namesIn (list), "a,b,c");
}

TEST_F (ListFixture, AMoveIntoTheTrashThatChangesNothingStillCallsTrashed)
{
    auto* a = add ("a");
    a->moveToTrash (false, &history);
    log.clear();

    // a is already in the trash, so this move changes nothing, yet it still calls trashed without
    // the other hooks.
    a->moveToList (&history.getTrash(), 0, false, &history);
    EXPECT_EQ (log, Log { "trashed" });
}

TEST_F (ListFixture, InsertingAHeldItemKeepsTheOrderButSendsAChange)
{
    auto* a = add ("a");
    add ("b");
    ChangeCounter changes (list);
    list.insertItem (a, 1);
    list.insertItem (nullptr, 0);
    EXPECT_EQ (namesIn (list), "a,b");
    // JUCE merges pending change messages into one, so a count of one shows that a change was
    // sent, not how many.
    EXPECT_EQ (changes.flush(), 1);
    list.removeItem (nullptr);
    EXPECT_EQ (changes.flush(), 1);
}

TEST_F (ListFixture, QueriesOutOfRangeAnswerNothing)
{
    EXPECT_EQ (list.getLastItem(), nullptr);
    EXPECT_EQ (list.getItem (0), nullptr);
    auto* a = add ("a");
    EXPECT_EQ (list.getLastItem(), a);
    EXPECT_EQ (list.getItem (-1), nullptr);
    EXPECT_EQ (list.getItem (1), nullptr);
    EXPECT_EQ (list.indexOf (nullptr), -1);
    EXPECT_EQ (list.getNumRows(), 1);
}

TEST_F (ListFixture, RemovingASelectedItemDeselectsIt)
{
    auto* a = add ("a");
    list.getSelection().selectOnly (a);

    a->moveToTrash (false, &history);
    EXPECT_EQ (list.getSelection().getNumSelected(), 0);
    // Deletes the trashed a while the fixture's list still exists.
    history.clear();
}

TEST_F (ListFixture, AddNewItemIsUndoneIntoTheTrashAndClearDeletesIt)
{
    struct Factory : vesk::ListItemFactory
    {
        explicit Factory (Log& l) : log (l) {}
        vesk::ListItem* createItemFromXml (const juce::XmlElement* e) override
        {
            EXPECT_EQ (e, nullptr);
            return makeNone ? nullptr : new Item ("new", log);
        }
        Log& log;
        bool makeNone = false;
    } factory (log);

    // With no factory set, addNewItem makes nothing.
    EXPECT_EQ (list.addNewItem (&history), nullptr);
    list.setFactory (&factory);

    history.beginNewTransaction ("add");
    auto* item = list.addNewItem (&history);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (list.getLastItem(), item);

    // Undoing the add moves the new item into the trash rather than deleting it.
    history.undo();
    EXPECT_EQ (list.size(), 0);
    EXPECT_EQ (history.getTrash().getItem (0), item);

    log.clear();
    // Clearing the history deletes the trashed item and leaves nothing to redo.
    history.clear();
    EXPECT_EQ (log.back(), "deleted new");
    EXPECT_EQ (history.getTrash().size(), 0);
    EXPECT_FALSE (history.canRedo());

    factory.makeNone = true;
    EXPECT_EQ (list.addNewItem (&history), nullptr);
}

TEST (VeskHistory, ClearDiscardsTheStepsAndThenDeletesTheTrashLastFirst)
{
    Log log;
    vesk::VeskHistory history;

    struct Watched : Item
    {
        Watched (const juce::String& n, Log& l, vesk::VeskHistory& h) : Item (n, l), history (h) {}
        // Logs whether the history still has steps as each trashed item is deleted, showing that
        // the steps are discarded first.
        ~Watched() override { log.push_back (history.canUndo() ? "steps kept" : "steps gone"); }
        vesk::VeskHistory& history;
    };

    ItemList list (&history);
    for (auto name : { "first", "second", "third" })
        (new Watched (name, log, history))->moveToList (&list, -1, false, nullptr);

    history.beginNewTransaction ("remove all");
    // Trashing from the end puts third, second and first into the trash in that order, so deleting
    // last-first yields first, second, third.
    while (auto* item = list.getLastItem())
        item->moveToTrash (true, &history);
    ASSERT_EQ (history.getTrash().size(), 3);

    log.clear();
    history.clear();
    EXPECT_EQ (log, (Log { "steps gone", "deleted first", "steps gone", "deleted second", "steps gone", "deleted third" }));
    EXPECT_FALSE (history.canUndo());
}

TEST (VeskHistory, DestroyingTheHistoryOrAListDeletesWhatTheyHoldLastFirst)
{
    Log log;
    {
        vesk::VeskHistory history;
        ItemList list (&history);
        for (auto name : { "1", "2", "3" })
            (new Item (name, log))->moveToList (&list, -1, false, nullptr);
        (new Item ("t1", log))->moveToTrash (false, &history);
        (new Item ("t2", log))->moveToTrash (false, &history);
        log.clear();
    }
    // The list, declared after the history, is destroyed first and deletes 3, 2, 1; then the
    // history deletes its trash, t2 before t1.
    EXPECT_EQ (log, (Log { "deleted 3", "deleted 2", "deleted 1", "deleted t2", "deleted t1" }));
}

TEST (VeskHistory, ItemsAndListsShareTheirHistory)
{
    Log log;
    vesk::VeskHistory history, other;

    ItemList unlinked;
    Item* a = new Item ("a", log, &history);
    a->moveToList (&unlinked, -1, false, nullptr);
    // A list without a history takes the history of the item moved into it, and setting the list's
    // history to null afterwards keeps it.
    EXPECT_EQ (unlinked.getHistory(), &history);

    unlinked.setHistory (nullptr);
    EXPECT_EQ (unlinked.getHistory(), &history);

    ItemList linked (&other);
    a->moveToList (&linked, -1, false, nullptr);
    // An item moved into a list that has a history takes that list's history.
    EXPECT_EQ (a->getHistory(), &other);

    Item b ("b", log);
    EXPECT_EQ (b.getHistory(), nullptr);
    b.moveToTrash (true, nullptr); // no history anywhere: nothing happens
    EXPECT_EQ (b.getList(), nullptr);
}

TEST (VeskHistory, AStepWhoseItemOrListWasDeletedDoesNothing)
{
    Log log;
    vesk::VeskHistory history;
    auto gone = std::make_unique<ItemList> (&history);
    ItemList kept (&history);

    auto* a = new Item ("a", log);
    a->moveToList (gone.get(), -1, false, nullptr);
    history.beginNewTransaction ("move a");
    a->moveToList (&kept, -1, true, &history);
    // The list that the undo step refers to is deleted before undo runs.
    gone.reset();

    // Undo would move a back into the deleted list: it stays where it is.
    history.undo();
    EXPECT_EQ (a->getList(), &kept);
    EXPECT_EQ (kept.getItem (0), a);

    auto* c = new Item ("c", log);
    vesk::MoveListItem orphan (c, &kept, &history, 0);
    delete c;
    // The step's item has been deleted, so both perform and undo answer false.
    EXPECT_FALSE (orphan.perform());
    EXPECT_FALSE (orphan.undo());
}

// A component that hands out a history, like the editor window.
struct HistoryHolder : juce::Component, vesk::HistorySource
{
    vesk::VeskHistory* getHistory() override { return history; }
    vesk::VeskHistory* history = nullptr;
};

struct CountingAction : juce::UndoableAction
{
    explicit CountingAction (int& n, int& deleted) : performed (n), deletions (deleted) {}
    ~CountingAction() override { ++deletions; }
    // Counts performs and answers true whenever the count is positive.
    bool perform() override { return ++performed > 0; }
    bool undo() override { --performed; return true; }
    int& performed;
    int& deletions;
};

TEST (VeskHistory, StaticOperationsSearchTheParentsOnly)
{
    vesk::VeskHistory history;
    HistoryHolder holder;
    holder.history = &history;
    juce::Component child;
    holder.addChildComponent (child);
    juce::Component* none = nullptr;

    // holder's own history is not found from holder itself, only from its child, and a null
    // component yields null.
    EXPECT_EQ (vesk::VeskHistory::getHistory (&holder), nullptr);
    EXPECT_EQ (vesk::VeskHistory::getHistory (&child), &history);
    EXPECT_EQ (vesk::VeskHistory::getHistory (none), nullptr);

    EXPECT_EQ (vesk::VeskHistory::beginNewTransaction ("edit", &child), &history);
    EXPECT_EQ (vesk::VeskHistory::beginNewTransaction ("edit", &holder), nullptr);

    int performed = 0, deleted = 0;
    EXPECT_TRUE (vesk::VeskHistory::perform (new CountingAction (performed, deleted), &child));
    EXPECT_EQ (history.getUndoDescription(), "edit");
    EXPECT_EQ (deleted, 0);

    // Without a history the action is performed and deleted at once.
    EXPECT_FALSE (vesk::VeskHistory::perform (new CountingAction (performed, deleted), none));
    holder.history = nullptr;
    EXPECT_FALSE (vesk::VeskHistory::perform (new CountingAction (performed, deleted), &child));
    // Trace: one perform kept by the history, one with a null component, and one after the holder
    // lost its history make 3; the last two were deleted at once, making 2.
    EXPECT_EQ (performed, 3);
    EXPECT_EQ (deleted, 2);
}

TEST (VeskHistory, SendsAChangeForStepsButNotForANewTransaction)
{
    vesk::VeskHistory history;
    ChangeCounter changes (history);
    history.beginNewTransaction ("x");
    // A new transaction alone sends no change, while each perform, undo and clear below sends one.
    EXPECT_EQ (changes.flush(), 0);

    int performed = 0, deleted = 0;
    history.perform (new CountingAction (performed, deleted));
    EXPECT_EQ (changes.flush(), 1);
    history.undo();
    EXPECT_EQ (changes.flush(), 1);
    history.clear();
    EXPECT_EQ (changes.flush(), 1);
}
} // namespace
