#include "InstrumentSignals.h"
#include "StandaloneProgram.h"

#include "tests/frame/TemporaryHome.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"
#include "tests/support/XdndSource.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

namespace
{
// The saved state in the settings the program left, as XML text; empty when there is none.
juce::String savedStateIn (const juce::File& settings)
{
    const auto xml = juce::parseXML (settings);
    auto* value = xml != nullptr ? xml->getChildByAttribute ("name", "filterState") : nullptr;
    juce::MemoryBlock block;
    if (value == nullptr || ! block.fromBase64Encoding (value->getStringAttribute ("val")))
        return {};
    const auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return state != nullptr ? state->toString() : juce::String();
}

// The window's pixels, as captureWindow gives them, written to build/test-output as a picture.
void writePicture (const std::vector<std::uint32_t>& pixels, const xscreen::Area& area, const juce::String& name)
{
    if (pixels.size() != (size_t) area.width * (size_t) area.height)
        return;
    juce::Image image (juce::Image::ARGB, area.width, area.height, false);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.width + x)]));

    const auto file = juce::File (QUELIX_TEST_OUTPUT_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Drops the sample on the middle of the window (the waveform) as a file manager does, and waits
// until the window shows it: most of what the waveform's area shows changes as the sound is drawn.
InTheWindow droppingOnTheWaveform (const juce::File& sample)
{
    return [sample] (unsigned long window) -> juce::String {
        const auto areas = xscreen::windowsNamed ("Quelix");
        std::vector<std::uint32_t> before, now;
        if (areas.empty() || ! xscreen::captureWindow (window, before))
            return "the window is not on the screen";
        const auto& area = areas.front();

        const auto uri = "file://" + sample.getFullPathName() + "\r\n";
        vesk::test::XdndSource source ({ uri.toRawUTF8(), uri.getNumBytesAsUTF8() });
        if (! source.dropOn (reinterpret_cast<void*> (window), { area.x + area.width / 2, area.y + area.height / 2 }, [] {}))
            return "the window did not take the drop";

        const auto end = juce::Time::getMillisecondCounter() + 60000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (xscreen::captureWindow (window, now) && now.size() == before.size())
            {
                size_t changed = 0;
                for (size_t i = 0; i < now.size(); ++i)
                    changed += now[i] != before[i] ? 1 : 0;
                if (changed > now.size() / 10)
                {
                    writePicture (now, area, "standalone-sample-dropped");
                    return {};
                }
            }
            juce::Thread::sleep (50);
        }
        return "the window never showed the sample dropped";
    };
}

// A sample dropped on the waveform as a person drops it, and the program then ended each way a
// person ends it: the quit key, Ctrl+C in its terminal (once, or twice in a row), a session's
// request to end, the hang-up of its terminal closed, and the window's close. The state it saves
// names the sample, and the next start has it: it restores it and keeps it at its own close.
TEST (Standalone, KeepsTheSampleDroppedOnItHoweverItIsEnded)
{
    if (! vesk::test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the program needs a display";

    const std::pair<const char*, CloseRequest> ways[] = {
        { "Ctrl+Q", CloseRequest::quitKey },
        { "SIGINT", CloseRequest::interrupt },
        { "SIGINT twice", CloseRequest::interruptTwice },
        { "SIGTERM", CloseRequest::terminate },
        { "SIGHUP", CloseRequest::hangUp },
        { "the window's close", CloseRequest::plain },
    };
    for (const auto& [what, how] : ways)
    {
        SCOPED_TRACE (what);
        TemporaryHome home;
        const auto settings = home.getFolder().getChildFile (".config/Quelix.settings");
        const auto sample = home.getFolder().getChildFile ("dropped.wav");
        instrument_signals::writeWav (sample, instrument_signals::makeSample (44100));

        EXPECT_EQ (startAndClose (how, {}, droppingOnTheWaveform (sample)), juce::String());
        EXPECT_TRUE (savedStateIn (settings).contains (sample.getFullPathName())) << savedStateIn (settings);

        EXPECT_EQ (startAndClose(), juce::String());
        EXPECT_TRUE (savedStateIn (settings).contains (sample.getFullPathName())) << savedStateIn (settings);
    }
}
} // namespace
