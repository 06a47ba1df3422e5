#include "tests/support/JuceDisplay.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using vesk::test::pumpUntil;

namespace
{
struct PaintedComponent : juce::Component
{
    PaintedComponent() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// A window inside a host's window, as a plug-in's editor lies in a host: the host sizes it from
// a connection of its own, as soon as it has opened it. Where the editor paints for the first
// time before it has read the notice of that size, it still takes the host's size, and leaves it
// on the window.
TEST (EmbeddedWindow, KeepsASizeItsHostGaveItBeforeItsFirstPaint)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    PaintedComponent hostWindow;
    hostWindow.setBounds (20, 20, 900, 700);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return hostWindow.isShowing(); }));
    vesk::test::pumpPending();

    PaintedComponent editor;
    editor.setSize (800, 600);
    editor.addToDesktop (0, hostWindow.getPeer()->getNativeHandle());
    editor.setVisible (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    // The host resizes the window once the server has it; the editor then paints first, and
    // reads the notice afterwards.
    vesk::test::roundTripOnJuceDisplay();
    vesk::test::resizeFromAnotherClient ((unsigned long) peer->getNativeHandle(), 640, 480);
    peer->performAnyPendingRepaintsNow();

    pumpUntil ([&] { return editor.getWidth() == 640 && editor.getHeight() == 480; }, 5000);
    EXPECT_EQ (editor.getWidth(), 640);
    EXPECT_EQ (editor.getHeight(), 480);
    EXPECT_EQ (vesk::test::windowSizeOnServer ((unsigned long) peer->getNativeHandle()), juce::Point<int> (640, 480));

    editor.removeFromDesktop();
    hostWindow.removeFromDesktop();
}
} // namespace
