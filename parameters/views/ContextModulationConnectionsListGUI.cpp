/*
 * Keeps one editor component per connection of a modulation source. On each change it compares the
 * source's connections with those it last showed. Only when they differ does it rebuild every
 * editor and resize itself to the sum of their slot heights.
 */
#include "parameters/views/ContextModulationConnectionsListGUI.h"

#include "framework/gui/FrubelLook.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationConnectionSource.h"

namespace vesk
{
ContextModulationConnectionsListGUI::ContextModulationConnectionsListGUI (ModulationConnectionSource* connectionSource)
    : source (connectionSource)
{
    if (connectionSource != nullptr)
        connectionSource->addChangeListener (this);

    // Calling the callback directly builds the first set of editors; with a null source it returns
    // at once.
    changeListenerCallback (connectionSource);
}

ContextModulationConnectionsListGUI::~ContextModulationConnectionsListGUI()
{
    if (auto* s = source.get())
        s->removeChangeListener (this);

    editors.clear();
}

int ContextModulationConnectionsListGUI::slotHeight (const juce::Component& editor)
{
    // Example: with rowHeight 20, an editor 4 px high takes a 10 px slot and one 30 px high takes
    // 30.
    return juce::jmax (editor.getHeight(), rowHeight / 2);
}

void ContextModulationConnectionsListGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* s = source.get();
    if (s == nullptr)
        return;

    const auto connections = s->getConnections();

    // Comparison is by pointer and position, so the same connections in a new order also count as
    // a change.
    bool same = connections.size() == shownConnections.size();
    for (int i = connections.size(); same && --i >= 0;)
        same = connections.getUnchecked (i) == shownConnections.getUnchecked (i);

    if (same)
        return;

    editors.clear();
    int total = 0;

    for (int i = connections.size(); --i >= 0;)
    {
        auto* connection = connections.getUnchecked (i);
        auto* editor = connection != nullptr ? connection->createEditor() : nullptr;
        // A connection without an editor gets no slot but still counts in shownConnections, so it
        // does not force a rebuild on the next change.
        if (editor == nullptr)
            continue;

        editors.add (editor);
        addAndMakeVisible (editor);
        total += slotHeight (*editor);
    }

    shownConnections = connections;

    // setSize calls resized only when the size changes, so when the height is unchanged the new
    // editors are laid out here instead.
    if (getHeight() != total)
        setSize (getWidth(), total);
    else
        resized();
}

void ContextModulationConnectionsListGUI::resized()
{
    // Editors were made from the last connection to the first; the first connection's goes on top.
    int y = 0;
    for (int i = editors.size(); --i >= 0;)
    {
        auto* editor = editors.getUnchecked (i);
        editor->setBounds (0, y, getWidth(), editor->getHeight());
        y += slotHeight (*editor);
    }
}
} // namespace vesk
