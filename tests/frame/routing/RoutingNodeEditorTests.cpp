/*
 * Tests the quick editor window a node opens from a double click on an editor view. There is one
 * window per node, titled and renamed after the node and parented to the editor that owns the
 * clicked view. The window closes when the node is switched off or on, taken out of its list, or
 * deleted. QuickEditorWindow keeps its windows across tests, so the fixture closes them all on
 * teardown.
 */
#include "framework/gui/QuickEditorWindow.h"
#include "tests/frame/routing/RoutingTestNodes.h"
#include "tests/support/EditorFixture.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// A node whose editor is a plain component.
struct EditedNode : testing::TestAudioNode
{
    EditedNode() : TestAudioNode ("filter") {}

    // Records which component it was handed, so a test can see whether an editor was requested and
    // from where.
    juce::Component* createEditorComponent (juce::Component* c) override
    {
        asked = c;
        // Returning null means the node has no editor, and openQuickEditor then reports false
        // without opening a window.
        return hasEditor ? new juce::Component() : nullptr;
    }

    bool hasEditor = true;
    juce::Component* asked = nullptr;
};

struct RoutingNodeEditorTest : ::testing::Test
{
    ~RoutingNodeEditorTest() override { QuickEditorWindow::closeAll(); }

    // A double click on the editor's view, as a node view would pass it on.
    juce::MouseEvent clickOnView()
    {
        const auto now = juce::Time::getCurrentTime();
        // Two clicks with no drag, with both the event component and the originator set to the
        // fixture's view.
        return { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &editor.view, &editor.view, now, {}, now, 2, false };
    }

    test::EditorFixture editor;
};

TEST_F (RoutingNodeEditorTest, OpensOneWindowTitledAfterTheNode)
{
    EditedNode node;
    ASSERT_TRUE (node.openQuickEditor (clickOnView()));
    EXPECT_EQ (node.asked, &editor.view);
    ASSERT_EQ (QuickEditorWindow::getNumOpenWindows(), 1);
    auto* window = QuickEditorWindow::getOpenWindow (0);
    EXPECT_EQ (window->getName(), "filter");
    EXPECT_EQ (window->getParentComponent(), &editor);

    // Asked again, the open window comes forward and no editor is made.
    node.asked = nullptr;
    EXPECT_TRUE (node.openQuickEditor (clickOnView()));
    EXPECT_EQ (node.asked, nullptr);
    EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 1);

    node.setName ("band");
    // The rename reaches the window only after pending messages are dispatched.
    node.dispatchPendingMessages();
    EXPECT_EQ (window->getName(), "band");

    EditedNode plain;
    plain.hasEditor = false;
    EXPECT_FALSE (plain.openQuickEditor (clickOnView()));
    EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 1);
}

TEST_F (RoutingNodeEditorTest, WindowsCloseWhenTheNodeIsSwitchedMovedOrDeleted)
{
    auto node = std::make_unique<EditedNode>();
    EditedNode other;
    // other keeps its window open the whole time, showing that each action closes only the window
    // of the node it acts on.
    other.openQuickEditor (clickOnView());

    struct Step
    {
        const char* what;
        std::function<void()> action;
    };

    // Either change of the active state closes the window; deletion must come last because the
    // loop dereferences node.
    for (const auto& step : { Step { "switched off", [&] { node->setActive (false); } },
                              Step { "switched on", [&] { node->setActive (true); } },
                              Step { "taken out of its list", [&] { node->setList (nullptr); } },
                              Step { "deleted", [&] { node.reset(); } } })
    {
        node->openQuickEditor (clickOnView());
        ASSERT_EQ (QuickEditorWindow::getNumOpenWindows(), 2) << step.what;
        step.action();
        EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 1) << step.what;
        EXPECT_EQ (QuickEditorWindow::getOpenWindow (0)->getOwner(), &other) << step.what;
    }
}

} // namespace
} // namespace vesk
