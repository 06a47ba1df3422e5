#include "tests/frame/views/EditorFixtures.h"
#include "tests/support/JuceDisplay.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include "frame/views/OpenGLSupport.h"
#include "frame/views/VeskFrameGUI.h"

#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <thread>

using frame_test::EditorInstance;
using vesk::test::pumpUntil;

namespace
{
// A window on the desktop that counts the requests to close it.
struct CloseCountingWindow : juce::Component
{
    CloseCountingWindow()
    {
        setBounds (20, 20, 200, 100);
        addToDesktop (0);
        setVisible (true);
    }
    ~CloseCountingWindow() override { removeFromDesktop(); }

    void userTriedToCloseWindow() override { ++closeRequests; }
    unsigned long handle() const { return (unsigned long) getPeer()->getNativeHandle(); }

    int closeRequests = 0;
};

// Input read from the connection by any call other than JUCE's own event handling (a round trip
// from a timer or from painting, the OpenGL render thread sharing the connection) is delivered
// without waiting for more traffic to arrive.
TEST (XEventQueue, InputReadOutsideTheEventHandlingIsDeliveredWithoutFurtherTraffic)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    struct Case
    {
        const char* reader;
        std::function<void (unsigned long)> read;
    };
    const Case cases[] = {
        { "a round trip on the message thread", [] (unsigned long) { vesk::test::roundTripOnJuceDisplay(); } },
        { "a round trip on another thread", [] (unsigned long) { std::thread (vesk::test::roundTripOnJuceDisplay).join(); } },
        { "a look for another kind of event, as the painter's for its finished images", vesk::test::lookForOtherEvents },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reader);
        CloseCountingWindow window;
        ASSERT_TRUE (pumpUntil ([&] { return window.isShowing(); }));
        vesk::test::pumpPending();

        vesk::test::sendCloseRequest (window.handle());
        c.read (window.handle());

        EXPECT_TRUE (pumpUntil ([&] { return window.closeRequests > 0; }, 2000)) << "the request waits in the queue";
        EXPECT_EQ (window.closeRequests, 1);
    }
}

// Closing a window waits for the server and takes that window's events out of Xlib's queue; the
// others it read meanwhile are delivered, not left behind: over 200 editors opened and closed
// (rendering through OpenGL where the display offers it), the queue empties after each.
TEST (XEventQueue, EmptiesAfterEachOfTwoHundredEditorsOpenedAndClosed)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    EditorInstance instance;
    const bool openGL = vesk::canUseOpenGL();
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        vesk::VeskFrameGUI::setOpenGLEnabled (true);
        auto editor = std::make_unique<vesk::VeskFrameGUI> (*instance.frame);
        vesk::VeskFrameGUI::setOpenGLEnabled (false);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] {
            auto* context = juce::OpenGLContext::getContextAttachedTo (*editor);
            return editor->isShowing() && (! openGL || (context != nullptr && context->getRawContext() != nullptr));
        })) << cycle;

        editor.reset();
        ASSERT_TRUE (pumpUntil ([] { return vesk::test::queuedXEvents() == 0; }, 2000))
            << "after editor " << cycle << ", " << vesk::test::queuedXEvents() << " events stay in the queue";
    }
}
} // namespace
