#include "framework/gui/CompPopup.h"
#include "framework/gui/QuickEditorWindow.h"
#include "framework/objects/SimpleNamableObject.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

juce::ComponentAnimator& animator()
{
    return juce::Desktop::getInstance().getAnimator();
}

// Ends the pop-up's running animation where it was going and delivers the animator's message.
void finishAnimation (juce::Component* c)
{
    animator().cancelAnimation (c, true);
    test::pumpPending();
}

struct Owner : SimpleNamableObject
{
    explicit Owner (const juce::String& name) { setName (name); }
};

using Editor = test::EditorFixture;

struct QuickEditorWindowTest : ::testing::Test
{
    ~QuickEditorWindowTest() override { QuickEditorWindow::closeAll(); }

    Editor editor;
    Owner first { "first" }, second { "second" };
};

TEST_F (QuickEditorWindowTest, KeepsOneListForAllOwners)
{
    auto* content = new juce::Component();
    auto* window = QuickEditorWindow::show (&first, content, &editor.view, "[", "]");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "[first]");

    // A content without a size is given 100 x 100, and the window sits centred over the editor.
    EXPECT_EQ (content->getBounds().getWidth(), 100);
    EXPECT_EQ (content->getBounds().getHeight(), 100);
    EXPECT_EQ (window->getParentComponent(), &editor);
    EXPECT_EQ (window->getBounds().getCentre(), editor.getLocalBounds().getCentre());
    EXPECT_TRUE (window->isVisible());

    juce::Component::SafePointer<juce::Component> firstContent (content);
    auto* secondWindow = QuickEditorWindow::show (&second, new juce::Component(), &editor.view, {}, {});
    auto* firstAgain = QuickEditorWindow::show (&first, new juce::Component(), &editor.view, {}, {});
    EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 3);

    // The owner's last window comes forward; an owner without windows has none to bring.
    Owner stranger ("stranger");
    firstAgain->setVisible (false);
    EXPECT_TRUE (QuickEditorWindow::bringToFrontFor (&first));
    EXPECT_TRUE (firstAgain->isVisible());
    EXPECT_EQ (editor.getChildComponent (editor.getNumChildComponents() - 1), firstAgain);
    EXPECT_FALSE (QuickEditorWindow::bringToFrontFor (&stranger));

    // Closing one owner's windows deletes them with their content and leaves the other's.
    QuickEditorWindow::closeAllFor (&first);
    EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 1);
    EXPECT_EQ (QuickEditorWindow::getOpenWindow (0), secondWindow);
    EXPECT_EQ (firstContent.getComponent(), nullptr);
    EXPECT_FALSE (QuickEditorWindow::bringToFrontFor (&first));
}

TEST_F (QuickEditorWindowTest, FollowsRenamesOfItsOwner)
{
    auto* window = QuickEditorWindow::show (&first, new juce::Component(), &editor.view, "edit ", " (1)");
    first.setName ("renamed");
    first.dispatchPendingMessages();
    EXPECT_EQ (window->getName(), "edit renamed (1)");
}

TEST_F (QuickEditorWindowTest, ClosesWhenItsContentIsDeleted)
{
    auto* content = new juce::Component();
    content->setSize (200, 80);
    QuickEditorWindow::show (&first, content, &editor.view, {}, {});
    juce::Component::SafePointer<QuickEditorWindow> other (
        QuickEditorWindow::show (&second, new juce::Component(), &editor.view, {}, {}));
    EXPECT_EQ (content->getWidth(), 200);

    delete content;
    EXPECT_EQ (QuickEditorWindow::getNumOpenWindows(), 1);
    EXPECT_NE (other.getComponent(), nullptr);
}

TEST_F (QuickEditorWindowTest, WithoutAProviderOpensAHiddenDesktopWindow)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    juce::Component loose;
    auto* window = QuickEditorWindow::show (&first, new juce::Component(), &loose, {}, {});
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (QuickEditorWindow::bringToFrontFor (&first));
    EXPECT_TRUE (window->isVisible());
}

//==============================================================================
// The pop-up lives on the desktop: these need a display.
struct CompPopupTest : ::testing::Test
{
    void SetUp() override
    {
        if (! test::hasDisplay())
            QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

        editor.setTopLeftPosition (100, 100);
        editor.addToDesktop (0);
        editor.setVisible (true);
    }

    void TearDown() override
    {
        if (auto* popup = CompPopup::getInstanceWithoutCreating())
            delete popup;
    }

    static CompPopup& popup() { return *CompPopup::getInstance(); }

    // Content that owns its parts, as a real pop-up content does.
    struct Content : juce::Component
    {
        ~Content() override { deleteAllChildren(); }
    };

    static juce::Component* makeContent (int w, int h)
    {
        auto* c = new Content();
        c->setSize (w, h);
        return c;
    }

    Editor editor;
};

TEST_F (CompPopupTest, SitsCentredBelowItsTargetAndFollowsIt)
{
    CompPopup::show (makeContent (120, 40), &editor.view);
    finishAnimation (&popup());

    const auto target = editor.view.getScreenBounds();
    EXPECT_EQ (popup().getBounds(), juce::Rectangle<int> (target.getX() - 30, target.getBottom(), 120, 40));
    EXPECT_NEAR (popup().getAlpha(), CompPopup::shownAlpha, 1.0f / 255.0f);
    EXPECT_TRUE (popup().isVisible());
    EXPECT_TRUE (popup().isOnDesktop());

    // Showing again for the same target keeps it where it is, fully shown.
    CompPopup::show (nullptr, nullptr);
    EXPECT_NEAR (popup().getAlpha(), CompPopup::shownAlpha, 1.0f / 255.0f);
    EXPECT_EQ (animator().getComponentDestination (&popup()).getY(), target.getBottom());

    // The target moves: the pop-up glides after it.
    editor.view.setTopLeftPosition (200, 100);
    const auto moved = editor.view.getScreenBounds();
    EXPECT_TRUE (animator().isAnimating (&popup()));
    EXPECT_EQ (animator().getComponentDestination (&popup()),
               juce::Rectangle<int> (moved.getX() - 30, moved.getBottom(), 120, 40));

    // The content grows: the pop-up takes its size at once.
    popup().getContent()->setSize (150, 60);
    EXPECT_EQ (popup().getWidth(), 150);
    EXPECT_EQ (popup().getHeight(), 60);
}

TEST_F (CompPopupTest, HandsItsContentTheTargetsLockAndHistory)
{
    auto* content = makeContent (50, 20);
    auto* inner = new juce::Component();
    content->addAndMakeVisible (inner);
    CompPopup::show (content, &editor.view);

    EXPECT_EQ (&LockSource::getLock (inner), &editor.lock);
    EXPECT_EQ (VeskHistory::getHistory (inner), &editor.history);

    // A new component replaces and deletes the one shown.
    juce::Component::SafePointer<juce::Component> old (content);
    CompPopup::show (makeContent (10, 10), nullptr);
    EXPECT_EQ (old.getComponent(), nullptr);
    auto* replacement = popup().getContent();

    // Without its target the content gets the default lock and no history, and a show without a
    // target fades out instead of reading the dead one.
    editor.removeChildComponent (&editor.view);
    {
        juce::Component gone;
        CompPopup::show (nullptr, &gone);
    }
    EXPECT_EQ (popup().getTarget(), nullptr);
    EXPECT_EQ (&LockSource::getLock (replacement), &LockSource::getDefaultLock());
    EXPECT_EQ (VeskHistory::getHistory (replacement), nullptr);

    CompPopup::show (nullptr, nullptr);
    EXPECT_FLOAT_EQ (popup().getTargetAlpha(), 0.0f);
    finishAnimation (&popup());
    EXPECT_FALSE (popup().isVisible());
}

TEST_F (CompPopupTest, FadesOutOnceAndHidesWhenFaded)
{
    CompPopup::hideAfter (0);  // before any show: nothing
    EXPECT_EQ (CompPopup::getInstanceWithoutCreating(), nullptr);

    CompPopup::show (makeContent (50, 20), &editor.view);
    finishAnimation (&popup());

    CompPopup::hideAfter (0);
    EXPECT_FLOAT_EQ (popup().getTargetAlpha(), 0.0f);
    bool clicks = true, childClicks = true;
    popup().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    ASSERT_TRUE (animator().isAnimating (&popup()));

    // Hiding again while fading out changes nothing: the fade goes on as it was.
    const auto alphaBefore = popup().getAlpha();
    CompPopup::hideAfter (0);
    EXPECT_FLOAT_EQ (popup().getAlpha(), alphaBefore);
    EXPECT_TRUE (animator().isAnimating (&popup()));

    finishAnimation (&popup());
    EXPECT_FALSE (popup().isVisible());

    // Shown again during or after a fade-out, it fades back in.
    CompPopup::show (nullptr, &editor.view);
    EXPECT_FLOAT_EQ (popup().getTargetAlpha(), CompPopup::shownAlpha);
    EXPECT_TRUE (popup().isVisible());
}

// The pop-up's target going (the editor it was opened from closes) takes the pop-up off the
// screen at once, without a fade, whatever hide was pending.
TEST_F (CompPopupTest, GoesAtOnceWithItsTarget)
{
    auto target = std::make_unique<juce::Component>();
    target->setBounds (10, 10, 60, 20);
    editor.addAndMakeVisible (*target);
    CompPopup::show (makeContent (80, 30), target.get());
    finishAnimation (&popup());
    ASSERT_TRUE (popup().isVisible());
    CompPopup::hideAfter (1000);

    target.reset();
    EXPECT_FALSE (popup().isVisible());
    EXPECT_FLOAT_EQ (popup().getTargetAlpha(), 0.0f);
    EXPECT_FALSE (animator().isAnimating (&popup()));
    EXPECT_FALSE (popup().isTimerRunning());
}

TEST_F (CompPopupTest, TheMouseOverTheContentKeepsItOpen)
{
    auto* content = makeContent (80, 30);
    auto* inner = new juce::Component();
    inner->setBounds (10, 5, 20, 20);
    content->addAndMakeVisible (inner);
    CompPopup::show (content, &editor.view);
    finishAnimation (&popup());

    CompPopup::hideAfter (1000);
    EXPECT_TRUE (popup().isTimerRunning());

    // Real mouse moves through the pop-up's window: entering (content or its parts) stops the
    // pending hide, leaving the pop-up starts a new one.
    ASSERT_NE (popup().getPeer(), nullptr);
    const test::PeerMouse move (popup());

    move (2.0f, 2.0f);
    EXPECT_FALSE (popup().isTimerRunning());
    move (15.0f, 10.0f);
    EXPECT_FALSE (popup().isTimerRunning());
    move (500.0f, 500.0f);
    EXPECT_TRUE (popup().isTimerRunning());
    EXPECT_EQ (popup().getTimerInterval(), CompPopup::hideDelayMilliseconds);

    CompPopup::cancelHide();
    EXPECT_FALSE (popup().isTimerRunning());
}

} // namespace
} // namespace vesk
