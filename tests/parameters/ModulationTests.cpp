/*
 * Tests modulation targets through SimpleParameter: connecting sources, removing connections,
 * saving and restoring connections as XML, building and handling the modulation menu, and whether
 * connections are active. Most tests use a fixture that hands a Context from ModulationFakes.h to
 * the parameter through setFrom. That Context has one connection list and one group holding the
 * source "lfo". A parameter that has not been given a context is checked on its own to show it
 * behaves as a plain value.
 */
#include <gtest/gtest.h>

#include "framework/objects/OwnedList.h"
#include "framework/objects/VeskHistory.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationConnectionSource.h"
#include "parameters/ModulationList.h"
#include "parameters/ModulationSource.h"
#include "parameters/SimpleParameter.h"
#include "tests/parameters/ModulationFakes.h"

using namespace vesk;
using namespace vesk::test;

namespace
{
// A connection that will not leave when asked to.
class StubbornConnection : public ModulationConnection
{
public:
    using ModulationConnection::ModulationConnection;
    // Does nothing when asked to go to the trash, so it checks that removeAllConnections still
    // ends.
    void moveToTrash (bool, VeskHistory*) override {}
};

// Offers three kinds and records each kind it is asked for. It returns no source, so handling a
// menu result creates nothing.
class FakeFactory : public ModulationSourceFactory
{
public:
    int getNumKinds() const override { return 3; }
    juce::String getKindName (int kind) const override { return "kind " + juce::String (kind); }
    std::unique_ptr<juce::Drawable> createKindIcon (int) const override { return {}; }

    ModulationSource* createSource (int kind, ModulationTarget*, juce::Component*) override
    {
        askedFor.add (kind);
        return nullptr;
    }

    juce::Array<int> askedFor;
};

// Turns each item the iterator visits into "id text", so one string array shows both menu ids and
// labels.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    return texts;
}

// A parameter in a modulation context whose one group holds the source "lfo".
class ModulationInContext : public ::testing::Test
{
protected:
    ModulationInContext() { p.setFrom (context); }

    Context context;
    // Declared after context because its initialiser adds to context.group, which must already
    // exist.
    FakeSource* lfo = context.group.sources.add (new FakeSource ("lfo"));
    SimpleParameter p { "p", 0.0, 1.0, 0.0 };
};
} // namespace

TEST (Modulation, WithoutAListATargetIsAPlainValue)
{
    SimpleParameter p ("p", 0.0, 1.0, 0.0);
    FakeSource source ("lfo");

    EXPECT_FALSE (p.canBeModulatedBy (&source));
    EXPECT_EQ (p.connectSource (&source, 0, nullptr), nullptr);

    juce::PopupMenu menu;
    p.addModulationMenuItems (menu, 0);
    EXPECT_EQ (menu.getNumItems(), 0);

    // An empty array answers requireAll.
    EXPECT_TRUE (p.canBeModulatedByAll ({}, true));
    EXPECT_FALSE (p.canBeModulatedByAll ({}, false));

    auto element = juce::parseXML (R"(<p><modulations><connection sourceid="x"/></modulations></p>)");
    // Without a list, restoring ignores the saved connection element.
    p.ModulationTarget::restoreMembers (element.get(), 1, nullptr);
    EXPECT_EQ (p.getNumConnections(), 0);
}

TEST_F (ModulationInContext, ConnectingFindsDuplicatesAndRollsBackARefusal)
{
    VeskHistory history;

    EXPECT_TRUE (p.canBeModulatedByAll ({ lfo }, true));

    history.beginNewTransaction ("add modulation");
    auto* connection = p.connectSource (lfo, 0, &history);
    ASSERT_NE (connection, nullptr);
    EXPECT_EQ (connection->getList(), &context.list);
    EXPECT_EQ (p.getConnections(), juce::Array<ModulationConnection*> ({ connection }));
    // Index -1 finds the connection whatever its index, while index 1 doesn't match the one made
    // at index 0.
    EXPECT_EQ (p.findConnection (lfo, -1), connection);
    EXPECT_EQ (p.findConnection (lfo, 1), nullptr);

    // Connecting the same source at the same index again gives nullptr and adds nothing to the
    // list.
    EXPECT_EQ (p.connectSource (lfo, 0, &history), nullptr);
    EXPECT_EQ (context.list.size(), 1);

    // A source that makes no connection rolls back what the transaction recorded so far.
    lfo->refuse = true;
    // The refusal rolls back the whole open "add modulation" transaction, so the connection made
    // earlier in it is gone too, leaving the list at 0.
    EXPECT_EQ (p.connectSource (lfo, 1, &history), nullptr);
    EXPECT_EQ (context.list.size(), 0);
    EXPECT_EQ (p.getNumConnections(), 0);
}

TEST_F (ModulationInContext, RemovingConnectionsIsUndoableAndAlwaysEnds)
{
    auto* env = context.group.sources.add (new FakeSource ("env"));
    VeskHistory history;

    p.connectSource (lfo, 0, nullptr);
    p.connectSource (env, 0, nullptr);
    ASSERT_EQ (p.getNumConnections(), 2);

    history.beginNewTransaction ("remove");
    p.removeAllConnections (&history);
    EXPECT_EQ (p.getNumConnections(), 0);
    EXPECT_EQ (context.list.size(), 0);
    // With a history, both connections go to its trash, which is why undo can bring them back.
    EXPECT_EQ (history.getTrash().size(), 2);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (p.getNumConnections(), 2);
    EXPECT_EQ (context.list.size(), 2);

    // Without a history the connections are deleted.
    p.removeAllConnections (nullptr);
    EXPECT_EQ (p.getNumConnections(), 0);
    EXPECT_EQ (context.list.size(), 0);

    // A connection that refuses to go doesn't keep the loop running.
    auto* stubborn = new StubbornConnection (lfo, &p, 0);
    stubborn->moveToList (&context.list, -1, false, nullptr);
    ASSERT_EQ (p.getNumConnections(), 1);
    // The stubborn connection never leaves the list, yet the call returns and the target reports
    // no connections.
    p.removeAllConnections (&history);
    EXPECT_EQ (p.getNumConnections(), 0);
}

TEST_F (ModulationInContext, HostStateRelinksByIdAndPresetsMakeSourcesAgain)
{
    p.connectSource (lfo, 0, nullptr)->getAmount().setValue (nullptr, true, 0.5);

    juce::XmlElement saved ("parameter");
    p.writeToXml (&saved, 0);
    auto* connectionElement = saved.getChildByName ("modulations")->getChildElement (0);
    ASSERT_NE (connectionElement, nullptr);
    // Saving records the source by its id text only.
    EXPECT_EQ (connectionElement->getStringAttribute ("sourceid"), lfo->getIdText());

    // A preset carries the source itself.
    connectionElement->createNewChildElement ("source")->createNewChildElement ("fake")->setAttribute ("name", "made");

    SimpleParameter q ("p", 0.0, 1.0, 0.0);
    q.setFrom (context);

    // Mode 0 relinks to the existing lfo by sourceid and restores the amount 0.5.
    q.readFromXml (&saved, 0, nullptr);
    ASSERT_EQ (q.getNumConnections(), 1);
    EXPECT_EQ (q.getConnections()[0]->getSource(), lfo);
    EXPECT_EQ (q.getConnections()[0]->getAmount().getValue(), 0.5);

    // Mode 1 builds a new source from the nested source element through the group's
    // createSourceFromXml. The group grows to two sources, and the new source is marked as created
    // by the target.
    q.readFromXml (&saved, 1, nullptr);
    ASSERT_EQ (q.getNumConnections(), 1);
    auto* made = q.getConnections()[0]->getSource();
    EXPECT_NE (made, lfo);
    EXPECT_EQ (made->getName(), "made");
    EXPECT_TRUE (made->isCreatedByTarget());
    EXPECT_EQ (context.group.sources.size(), 2);

    // An element without "modulations" leaves the target unconnected.
    juce::XmlElement bare ("parameter");
    q.readFromXml (&bare, 1, nullptr);
    EXPECT_EQ (q.getNumConnections(), 0);
}

TEST_F (ModulationInContext, MenuIdsFollowGroupsAndFactories)
{
    FakeFactory factory, second;
    context.addFactory (&factory);
    context.addFactory (&second);
    p.setFrom (context);

    juce::PopupMenu single;
    p.addModulationMenuItems (single, 0);
    // Group 0 gives item id 100 * (0 + 1) + 0 = 100 for lfo. Factory n (from 0) gives id 1000 * (n
    // + 1) + kind, with kinds listed from highest to lowest, so the second factory's kind 2 is
    // 2002.
    EXPECT_EQ (menuTexts (single), juce::StringArray ({ "0 lfos", "100 lfo", "0 create new source", "1002 kind 2",
                                                       "1001 kind 1", "1000 kind 0", "2002 kind 2", "2001 kind 1",
                                                       "2000 kind 0" }));

    FakeGroup other ("envelopes");
    context.addGroup (&other);
    p.setFrom (context);
    juce::PopupMenu several;
    p.addModulationMenuItems (several, 0);
    // With two groups a "modulation" header comes before the group headers.
    EXPECT_EQ (menuTexts (several)[0], "0 modulation");
    EXPECT_EQ (menuTexts (several)[1], "0 lfos");

    // As askedFor shows, 1999 asks the first factory for kind 999, 2000 asks the second for kind
    // 0, and 1000 asks the first for kind 0. 99 and 0 reach no factory.
    for (int result : { 1999, 2000, 1000, 99, 0 })
        p.handleModulationMenuResult (result, nullptr, 0);

    EXPECT_EQ (factory.askedFor, juce::Array<int> ({ 999, 0 }));
    EXPECT_EQ (second.askedFor, juce::Array<int> ({ 0 }));
}

TEST_F (ModulationInContext, ActiveConnectionsAndConnectionSources)
{
    auto* hidden = context.group.sources.add (new FakeSource ("hidden"));
    hidden->setUnlisted (true);
    SimpleParameter q ("q", 0.0, 1.0, 0.0);
    q.setFrom (context);

    auto* connection = p.connectSource (lfo, 0, nullptr);
    EXPECT_TRUE (connection->isActive());

    // An amount of 0.0 makes the connection inactive, and 0.3 restores it.
    connection->getAmount().setValue (nullptr, true, 0.0);
    EXPECT_FALSE (connection->isActive());
    connection->getAmount().setValue (nullptr, true, 0.3);

    // A muted source is silenced by its set, and so is its connection.
    MuteSoloSet set;
    lfo->setMuteSoloSet (&set, true);
    lfo->setMuted (true, true);
    EXPECT_FALSE (connection->isActive());
    lfo->setMuted (false, true);
    EXPECT_TRUE (connection->isActive());

    VeskHistory history;
    connection->moveToTrash (false, &history);
    // A trashed connection is inactive, and moving it back to the list makes it active again.
    EXPECT_FALSE (connection->isActive());
    EXPECT_EQ (p.getNumConnections(), 0);
    connection->moveToList (&context.list, -1, false, nullptr);
    EXPECT_TRUE (connection->isActive());

    struct Lister : public ModulationConnectionSource
    {
        juce::Array<ModulationConnection*> getConnections() override { return connections; }
        juce::Array<ModulationConnection*> connections;
    } lister;

    lister.connections.add (connection);
    lister.connections.add (q.connectSource (lfo, 0, nullptr));
    lister.connections.add (q.connectSource (hidden, 0, nullptr));
    // Three connections over lfo twice and the unlisted hidden source give lfo just once: repeats
    // are merged and unlisted sources are left out.
    EXPECT_EQ (lister.getSources(), juce::Array<ModulationSource*> ({ lfo }));
}
