/*
 * Checks a node's XML form: the order of the attributes addToXml writes, and a round trip through
 * restoreFromParent into a node with the same ports. It also checks that restoring leaves a port's
 * id alone when its attribute is missing, and leaves the node alone when the parent has no element
 * for it.
 */
#include "tests/frame/routing/RoutingTestNodes.h"
#include "support/XmlChecks.h"
#include "framework/gui/PositionBroadcaster.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace
{
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    // Attribute names in the order the element holds them.
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}
} // namespace

TEST (RoutingNodeXml, WritesAttributesInOrder)
{
    TestAudioNode node ("delay", { 1, 2, 0, 0 });
    node.getPosition().setBounds (10, 20, 120, 40);
    node.setMinimized (true);
    node.setSoloed (true, false);

    juce::XmlElement root ("root");
    node.addToXml (&root, 0);
    auto* e = root.getFirstChildElement();
    ASSERT_TRUE (hasTagAndType (e, "audionode"));
    // In portid_A_B, A is 1 for outputs and 0 for inputs and B is the port index; outputs are
    // written first, from the highest index down.
    EXPECT_EQ (attributeNames (*e),
               juce::StringArray ("type", "id", "muted", "soloed", "name", "position", "minimized",
                                    "portid_1_1", "portid_1_0", "portid_0_0"));
    EXPECT_EQ (e->getStringAttribute ("id"), node.getId().toString());
    EXPECT_EQ (e->getStringAttribute ("soloed"), "1");
    EXPECT_EQ (e->getStringAttribute ("name"), "delay");
    EXPECT_EQ (e->getStringAttribute ("position"), "10 20 120 40");
    EXPECT_EQ (e->getStringAttribute ("minimized"), "1");
    EXPECT_EQ (e->getStringAttribute ("portid_1_1"), node.audioOut (1).getId().toString());
    EXPECT_EQ (e->getStringAttribute ("portid_1_0"), node.audioOut (0).getId().toString());
    EXPECT_EQ (e->getStringAttribute ("portid_0_0"), node.audioIn (0).getId().toString());
}

TEST (RoutingNodeXml, RoundTripsIntoANodeOfTheSameShape)
{
    TestAudioNode node ("delay", { 1, 2, 0, 0 });
    node.getPosition().setBounds (10, 20, 120, 40);
    node.setMinimized (true);

    juce::XmlElement root ("root");
    node.addToXml (&root, 0);

    TestAudioNode copy ("other", { 1, 2, 0, 0 });
    // Restoring overwrites the copy's own id, name, position, minimized flag and port ids with the
    // stored ones.
    copy.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (copy.getId(), node.getId());
    EXPECT_EQ (copy.getName(), "delay");
    EXPECT_EQ (copy.getPosition().toString(), "10 20 120 40");
    EXPECT_TRUE (copy.isMinimized());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (copy.audioOut (i).getId(), node.audioOut (i).getId());
    EXPECT_EQ (copy.audioIn().getId(), node.audioIn().getId());
    EXPECT_EQ (copy.findPortById (node.audioOut (1).getId()), &copy.audioOut (1));
    // A freshly made Uuid matches no port.
    EXPECT_EQ (copy.findPortById (juce::Uuid()), nullptr);
}

TEST (RoutingNodeXml, MissingPortAttributeKeepsThePortsId)
{
    TestAudioNode node ("n", { 1, 2, 0, 0 });
    juce::XmlElement root ("root");
    node.addToXml (&root, 0);
    auto* e = root.getFirstChildElement();
    e->removeAttribute ("portid_1_0");
    // The string "true" also restores as minimized.
    e->setAttribute ("minimized", "true");

    TestAudioNode other ("o", { 1, 2, 0, 0 });
    const auto ownId = other.audioOut (0).getId();
    other.restoreFromParent (&root, 0, nullptr);
    EXPECT_EQ (other.audioOut (0).getId(), ownId);
    EXPECT_EQ (other.audioOut (1).getId(), node.audioOut (1).getId());
    EXPECT_TRUE (other.isMinimized());

    // No element of the node's tag: nothing changes.
    juce::XmlElement empty ("root");
    const auto before = other.getId();
    // Without a matching child element the node keeps its own id.
    other.restoreFromParent (&empty, 0, nullptr);
    EXPECT_EQ (other.getId(), before);
}
