/*
 * Drives components directly in tests: it builds mouse events and feeds them to a component's
 * handlers with no peer or hit testing. It also probes a CriticalSection from a second thread and
 * writes a component's snapshot as a PNG.
 */
#include "support/ViewHarness.h"

#include <thread>

namespace vesk::test
{
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods,
                               bool draggedSinceDown)
{
    const auto now = juce::Time::getCurrentTime();
    // c is both the event and the originating component, and the down position and time equal the
    // event's, so pos is never converted and the click count is 1.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, pos, now, 1, draggedSinceDown);
}

void click (juce::Component& c, juce::ModifierKeys extra)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto mods = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
    // The press carries the left-button flag and the release carries only extra, since a release
    // reports no button held.
    c.mouseDown (mouseEventOn (c, centre, mods));
    c.mouseUp (mouseEventOn (c, centre, extra));
}

bool isHeldByAnotherThread (juce::CriticalSection& lock)
{
    bool taken = false;
    // A separate thread is needed because the lock is recursive: tryEnter from the owning thread
    // always succeeds. join happens before taken is read.
    std::thread probe ([&]
    {
        taken = ! lock.tryEnter();
        if (! taken)
            lock.exit();
    });
    probe.join();
    return taken;
}

bool writeSnapshot (juce::Component& c, const juce::String& fileName)
{
    const auto folder = juce::File (QUELIX_TEST_OUTPUT_DIR);
    // This also succeeds when the folder already exists.
    if (! folder.createDirectory())
        return false;

    const auto file = folder.getChildFile (fileName);
    // FileOutputStream appends to an existing file, so the old file is deleted first to keep old
    // bytes out of the new PNG.
    file.deleteFile();

    // Scale 1.0 gives one pixel per unit, and true paints child components as well.
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace vesk::test
