/*
 * Tests the view that stacks one editor per modulation connection of a source. It checks the order
 * and heights of the editors, when the view rebuilds them after the source's change message, and
 * how it behaves once its source is gone or when it has none. SizedConnection makes label editors
 * of a set height and counts how many it makes. Connections hands out a settable array and
 * announces changes synchronously.
 */
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationConnectionSource.h"
#include "parameters/views/ContextModulationConnectionsListGUI.h"
#include "tests/parameters/views/ViewFixtures.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
// A connection whose editor is a plain component of a chosen height.
class SizedConnection : public ModulationConnection
{
public:
    // Built with null pointers and 0 for the base's arguments, since only its editor is used here.
    explicit SizedConnection (int h) : ModulationConnection (nullptr, nullptr, 0), editorHeight (h) {}

    juce::Component* createEditor() override
    {
        ++editorsMade;
        auto* editor = new juce::Label ({}, "connection " + juce::String (editorHeight));
        editor->setSize (10, editorHeight);
        return editor;
    }

    int editorHeight;
    int editorsMade = 0;
};

class Connections : public ModulationConnectionSource
{
public:
    juce::Array<ModulationConnection*> getConnections() override { return connections; }

    void set (juce::Array<ModulationConnection*> c)
    {
        connections = c;
        // Sends the change message synchronously, so the view has reacted by the time set returns.
        sendSynchronousChangeMessage();
    }

    juce::Array<ModulationConnection*> connections;
};

TEST (ModulationConnectionsListView, StacksOneEditorPerConnectionFirstConnectionOnTop)
{
    SizedConnection tall (30), flat (0), small (12);
    Connections source;
    source.connections = { &tall, &flat, &small };

    ContextModulationConnectionsListGUI view (&source);
    // Sets the width and keeps the height the view chose from its editors.
    view.setSize (120, view.getHeight());

    // An editor without height still takes half a row.
    EXPECT_EQ (view.getHeight(), 30 + 9 + 12);
    ASSERT_EQ (view.getNumEditors(), 3);

    struct Expected { int editorIndex; juce::Rectangle<int> bounds; };
    // Editor index 2 holds the first connection, tall, at the top, and lower indices follow below
    // it. Flat's empty editor sits at y 30 and small's at 30 + 9 = 39.
    for (auto e : { Expected { 2, { 0, 0, 120, 30 } }, Expected { 1, { 0, 30, 120, 0 } }, Expected { 0, { 0, 39, 120, 12 } } })
        EXPECT_EQ (view.getEditor (e.editorIndex)->getBounds(), e.bounds) << e.editorIndex;

    test::paintToPng (view, "modulation-connections-list");
}

TEST (ModulationConnectionsListView, RebuildsOnlyWhenTheConnectionsChange)
{
    SizedConnection a (20), b (20), c (15);
    Connections source;
    source.connections = { &a, &b };
    ContextModulationConnectionsListGUI view (&source);
    ASSERT_EQ (a.editorsMade, 1);

    // Setting the same two connections again must make no new editors, so the count stays at 1 +
    // 1.
    source.set ({ &a, &b });
    EXPECT_EQ (a.editorsMade + b.editorsMade, 2) << "the same connections keep their editors";

    // Adding c rebuilds all three: a and b get a second editor each and c its first, 2 + 2 + 1 =
    // 5, and the height is 20 + 20 + 15 = 55.
    source.set ({ &a, &b, &c });
    ASSERT_EQ (view.getNumEditors(), 3);
    EXPECT_EQ (a.editorsMade + b.editorsMade + c.editorsMade, 5) << "one connection more rebuilds every editor";
    EXPECT_EQ (view.getHeight(), 55);

    source.set ({});
    EXPECT_EQ (view.getNumEditors(), 0);
    EXPECT_EQ (view.getHeight(), 0);
}

TEST (ModulationConnectionsListView, OutlivesItsSource)
{
    SizedConnection a (20);
    auto source = std::make_unique<Connections>();
    source->connections = { &a };
    ContextModulationConnectionsListGUI view (source.get());

    // After the source is destroyed, a change callback keeps the one editor and the height of 20.
    source.reset();
    view.changeListenerCallback (nullptr);
    EXPECT_EQ (view.getNumEditors(), 1);
    EXPECT_EQ (view.getHeight(), 20);

    ContextModulationConnectionsListGUI none (nullptr);
    EXPECT_EQ (none.getNumEditors(), 0);
}
} // namespace
} // namespace vesk
