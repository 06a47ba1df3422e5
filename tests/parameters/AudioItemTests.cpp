/*
 * Exercises audio items through a history-backed list, checking removal, duplication, replacement
 * by drop, XML saving and restoring, client detaching and mute/solo sets. The fixture builds a
 * TestItemList bound to a VeskHistory, so list edits become undoable steps that tests can undo and
 * redo. It also checks each step's undo description. Most tests act through an item's menu results
 * or drop handlers and then compare the list's names in order, because names show both order and
 * membership at once.
 */
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/AudioItemList.h"
#include "parameters/TestAudioItems.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::TestItem;
using vesk::test::TestItemList;

namespace
{
// Appends its name to a shared log when detached, so a test can read the order in which several
// clients were let go.
class TestClient : public AudioItemClient
{
public:
    TestClient (juce::StringArray& l, const juce::String& n) : log (l), name (n) {}
    void detached() override { log.add (name); }
    juce::StringArray& log;
    juce::String name;
};

struct AudioItemListFixture : public ::testing::Test
{
    VeskHistory history;
    // Built with the fixture's history, so removals, duplicates and replacements in the tests
    // below land in that history's undo stack and trash.
    TestItemList list { &history };

    // Reads the list's item names in index order, giving one value that shows both which items
    // remain and where they sit.
    juce::StringArray names() const
    {
        juce::StringArray n;
        for (int i = 0; i < list.size(); ++i)
            n.add (list.getAudioItem (i)->getName());
        return n;
    }
};
} // namespace

TEST_F (AudioItemListFixture, RemoveAndUndoBringBackTheSameObject)
{
    list.add ("a");
    auto* b = list.add ("b");
    list.add ("c");
    const auto id = b->getId();

    ASSERT_TRUE (b->isRemovable());
    // As the expectations below show, menu result 1 removes the item: it leaves the list, goes
    // first into the history's trash and becomes the "remove b" undo step.
    b->handleMenuResult (1, nullptr);
    EXPECT_EQ (names(), juce::StringArray ("a", "c"));
    EXPECT_EQ (history.getTrash().indexOf (b), 0);
    EXPECT_EQ (b->getAudioItemList(), &list) << "a trashed item still answers its former list";
    EXPECT_GE (b->trashedCalls, 1);
    EXPECT_EQ (history.getUndoDescription(), "remove b");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (names(), juce::StringArray ("a", "b", "c"));
    // Undo puts back the very same object at its old index 1 with its old id, not a rebuilt copy.
    EXPECT_EQ (list.getAudioItem (1), b);
    EXPECT_EQ (b->getId(), id);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (names(), juce::StringArray ("a", "c"));
}

TEST_F (AudioItemListFixture, DuplicateAppendsACopyWithANewIdInOneStep)
{
    auto* a = list.add ("a");
    a->setMuted (true, false);
    list.add ("b");

    // Menu result 4 appends "a copy" at the end, carrying a's muted flag but a fresh id, as one
    // "duplicate a" step.
    a->handleMenuResult (4, nullptr);
    ASSERT_EQ (names(), juce::StringArray ("a", "b", "a copy"));
    auto* copy = list.getAudioItem (2);
    EXPECT_NE (copy->getId(), a->getId());
    EXPECT_TRUE (copy->isMuted());
    EXPECT_EQ (history.getUndoDescription(), "duplicate a");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (names(), juce::StringArray ("a", "b"));
    // Undoing the duplicate trashes the copy, so the pointer stays valid for this check.
    EXPECT_EQ (history.getTrash().indexOf (copy), 0);
}

TEST_F (AudioItemListFixture, LockedItemsAndItemsAtTheMinimumStay)
{
    auto* a = list.add ("a");
    auto* b = list.add ("b");

    // Setting the locked parameter to 1.0 makes b refuse both removal by menu and replacement by
    // drop, even a drop with no element.
    b->getLockedParameter().setValue (nullptr, false, 1.0);
    EXPECT_FALSE (b->isRemovable());
    b->handleMenuResult (1, nullptr);
    EXPECT_FALSE (b->replaceWithDropped (nullptr) != nullptr);
    EXPECT_EQ (names(), juce::StringArray ("a", "b"));

    // With a minimum count of 2 and exactly two items, a is no longer removable either.
    list.setMinimumCount (2);
    EXPECT_FALSE (a->isRemovable());
    a->handleMenuResult (1, nullptr);
    EXPECT_EQ (names(), juce::StringArray ("a", "b"));

    TestItem loose ("loose");
    EXPECT_FALSE (loose.isRemovable()) << "an item in no list";
}

TEST_F (AudioItemListFixture, ReplaceByDropIsOneStepAndUndoLeavesNoDuplicateId)
{
    auto* a = list.add ("a");
    auto* b = list.add ("b");

    // The dropped element describes a, which is still in the list: the replacement of b may not
    // take a's id.
    juce::XmlElement dropped ("audioitem");
    a->saveMembers (&dropped, 0);

    // The made item keeps the dropped name "a" but must get a new id, because a still holds the
    // saved one.
    auto* made = b->replaceWithDropped (&dropped);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (names(), juce::StringArray ("a", "a"));
    EXPECT_EQ (list.getAudioItem (1), made);
    EXPECT_NE (made->getId(), a->getId());
    EXPECT_EQ (history.getUndoDescription(), "replace b");

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (names(), juce::StringArray ("a", "b"));
    EXPECT_EQ (list.getAudioItem (1), b);

    // A drop the list can't turn into an item removes nothing.
    list.refuse = true;
    EXPECT_EQ (b->replaceWithDropped (&dropped), nullptr);
    EXPECT_EQ (names(), juce::StringArray ("a", "b"));
}

TEST_F (AudioItemListFixture, TakesADroppedItemOfItsOwnTag)
{
    auto* a = list.add ("a");
    auto* b = list.add ("b");
    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();

    // A payload without a tag of the item's tag name is of no interest to items, but the list
    // takes tags of its items' class.
    SimpleTaggedItem other ("<audioitem name='x'/>", "preset", "other");
    payload->addObject (&other);
    // The item ignores a payload whose only tag is named "preset", and the list doesn't take it
    // either.
    EXPECT_FALSE (b->isInterestedInDragSource (payload));
    EXPECT_FALSE (payload->hasTagAcceptedBy (&list));

    juce::XmlElement dropped ("audioitem");
    a->saveMembers (&dropped, 0);
    dropped.setAttribute ("name", "dropped");
    // The tag name is given in capitals, so matching an item's tag name ignores case.
    SimpleTaggedItem tag (dropped.toString(), b->getTagName().toUpperCase(), "a");
    payload->addObject (&tag);
    EXPECT_TRUE (b->isInterestedInDragSource (payload));

    // Only once a tag named after the item class is added does the list accept the payload.
    SimpleTaggedItem classTag ({}, "AudioItem", "class");
    payload->addObject (&classTag);
    EXPECT_TRUE (payload->hasTagAcceptedBy (&list));

    // Dropping onto b replaces it with an item restored from the tag's XML, renamed "dropped", as
    // a "replace b" step.
    b->itemDropped (0, 0, payload);
    EXPECT_EQ (names(), juce::StringArray ("a", "dropped"));
    EXPECT_EQ (history.getUndoDescription(), "replace b");

    // A tag whose value is no XML still replaces through the list's factory.
    payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    // The value is cut off and is no valid XML, yet the drop still yields an item, named "made" by
    // the list's factory.
    SimpleTaggedItem broken ("<audioitem", b->getTagName(), "broken");
    payload->addObject (&broken);
    list.getAudioItem (1)->itemDropped (0, 0, payload);
    EXPECT_EQ (names(), juce::StringArray ("a", "made"));
    payload->clear();
}

TEST (AudioItem, XmlMembersAndRestoreModes)
{
    TestItem item ("drum");
    item.setSoloed (true, false);

    juce::XmlElement root ("root");
    item.addToXml (&root, 0);
    auto* e = root.getFirstChildElement();
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), "audioitem");
    juce::StringArray attributes;
    for (int i = 0; i < e->getNumAttributes(); ++i)
        attributes.add (e->getAttributeName (i) + "=" + e->getAttributeValue (i));
    // Attributes come in a fixed order: type, id, muted, soloed, then name.
    EXPECT_EQ (attributes, juce::StringArray ("type=audioitem", "id=" + item.getId().toString(), "muted=0",
                                                "soloed=1", "name=drum"));

    const juce::Uuid otherId;
    struct Case
    {
        int mode;
        bool adoptsId;
    };
    // Modes 0 and 2 take the id from the element, while modes 1 and 4 keep the item's own id. In
    // every mode the name is restored and an absent muted flag is cleared.
    for (auto c : { Case { 0, true }, Case { 1, false }, Case { 2, true }, Case { 4, false } })
    {
        TestItem target ("x");
        target.setMuted (true, false);
        const auto ownId = target.getId();
        juce::XmlElement element ("audioitem");
        element.setAttribute ("id", otherId.toString());
        element.setAttribute ("name", "renamed");
        target.restoreMembers (&element, c.mode, nullptr);
        EXPECT_EQ (target.getId(), c.adoptsId ? otherId : ownId) << c.mode;
        EXPECT_EQ (target.getName(), "renamed");
        EXPECT_FALSE (target.isMuted()) << "a missing flag is cleared";
    }

    // Missing or malformed ids keep the item's id, whatever the mode.
    TestItem kept ("k");
    const auto keptId = kept.getId();
    juce::XmlElement noId ("audioitem");
    // First an element with no id, then with an id that doesn't parse. Neither changes keptId.
    kept.restoreMembers (&noId, 0, nullptr);
    noId.setAttribute ("id", "not an id");
    kept.restoreMembers (&noId, 2, nullptr);
    EXPECT_EQ (kept.getId(), keptId);
}

// A class name holding a capital I ("AudioItem") in a Turkish locale, where 'I' lowers to a
// dotless i: the item is saved under the tag it has everywhere, restores from a tag in capitals and
// takes a dropped tag of its class in capitals.
TEST (AudioItem, TagsAreTheSameInATurkishLocale)
{
    // Outside a Turkish locale the test returns at once and passes without checking anything.
    if (! vesk::test::runsInTurkishLocale())
        return;

    TestItem item ("drum");
    EXPECT_EQ (item.getClassTag(), "audioitem");
    juce::XmlElement root ("root");
    item.addToXml (&root, 0);
    ASSERT_NE (root.getFirstChildElement(), nullptr);
    EXPECT_EQ (root.getFirstChildElement()->getTagName(), "audioitem");
    EXPECT_EQ (root.getFirstChildElement()->getStringAttribute ("type"), "audioitem");

    const auto saved = juce::parseXML ("<root><AUDIOITEM name='snare'/></root>");
    TestItem restored ("x");
    // The saved child tag is in capitals, and restoring from the parent still finds it.
    restored.restoreFromParent (saved.get(), 1, nullptr);
    EXPECT_EQ (restored.getName(), "snare");

    SimpleTaggedItem classTag ({}, "AUDIOITEM", "class");
    EXPECT_TRUE (item.isInterestedInTag (&classTag));
}

TEST (AudioItem, DeletionDetachesClientsLastFirst)
{
    juce::StringArray log;
    TestClient first (log, "first"), second (log, "second");
    {
        TestItem item ("i");
        item.addClient (&first);
        item.addClient (&second);
        first.attach (&item, nullptr);
        second.attach (&item, nullptr);
    }
    EXPECT_EQ (log, juce::StringArray ("second", "first"));
    EXPECT_EQ (first.getItem(), nullptr);
}

TEST (MuteSoloItem, SetsTellTheirMembersWhoSounds)
{
    MuteSoloSet set;
    TestItem a ("a"), b ("b"), c ("c");
    for (auto* i : { &a, &b, &c })
        i->setMuteSoloSet (&set, true);
    // All three items joined the set. With no solo and no mute, each sounds.
    ASSERT_EQ (set.getMembers().size(), 3);

    // One soloed member silences the members that aren't soloed.
    b.setSoloed (true, true);
    EXPECT_FALSE (a.isActive());
    EXPECT_TRUE (b.isActive());

    b.setMuted (true, true);
    EXPECT_FALSE (b.isActive()) << "muted wins over solo";

    b.setSoloed (false, true);
    b.setMuted (false, true);
    c.setMuted (true, true);
    EXPECT_TRUE (a.isActive());
    EXPECT_FALSE (c.isActive());

    // Leaving the set updates it at once.
    MuteSoloSet other;
    c.setSoloed (true, true);
    EXPECT_FALSE (a.isActive());
    // Moving c, the only soloed member, to another set updates the old set at once: a sounds again
    // and two members remain.
    c.setMuteSoloSet (&other, false);
    EXPECT_TRUE (a.isActive());
    EXPECT_EQ (set.getMembers().size(), 2);
}
