#pragma once

#include "XScreen.h"

#include "tests/support/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

// How many different colours the screen shows in the area, whose pixels go to pixels; -1
// without a display.
inline int screenColours (juce::Rectangle<int> area, std::vector<std::uint32_t>& pixels)
{
    if (! xscreen::capture (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels))
        return -1;
    return (int) std::set<std::uint32_t> (pixels.begin(), pixels.end()).size();
}

// Waits (up to a limit: a slow sanitizer build may take a while to draw the first time) until
// the editor shows more than a few colours on screen and has drawn itself to its bottom right
// corner, where the host's backdrop showed before (so at its size, and not what an earlier editor
// left on the screen); answers its pixels, empty without a display.
inline std::vector<std::uint32_t> waitUntilDrawn (juce::Component& editor)
{
    std::vector<std::uint32_t> pixels;
    vesk::test::pumpUntil ([&] {
        // The part of it on the screen (an editor as large as the screen reaches past it in the
        // host's window).
        auto area = editor.getScreenBounds();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            area = area.getIntersection (display->totalArea);
        const int colours = screenColours (area, pixels);
        if (colours < 0)
            pixels.clear();
        return colours < 0 || (colours > 4 && pixels.back() != xscreen::Backdrop::colour);
    }, 10000);
    return pixels;
}

// The host's window around the plug-in's editor, which a person resizes by dragging its border.
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("host", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);
        setResizable (true, false);
        setTopLeftPosition (0, 0);
    }
    void closeButtonPressed() override {}

    // A person drags the window's bottom right corner (on its border, outside the editor) so that
    // the editor inside gets the size, and holds the button until taken() answers true (the
    // plug-in has taken the size; bounded). False without XTest.
    bool dragToSize (juce::Component& editor, juce::Point<int> size, const std::function<bool()>& taken)
    {
        const auto corner = getScreenBounds().getBottomRight() - juce::Point<int> (2, 2);
        const auto to = corner + size - juce::Point<int> (editor.getWidth(), editor.getHeight());
        // The drag's events: the move to the corner, the press, the move, the release.
        int event = 0;
        return xscreen::dragPointer (corner.x, corner.y, to.x, to.y, 1, [&] {
            if (++event == 3)
                vesk::test::pumpUntil ([&] { return editor.getWidth() == size.x && editor.getHeight() == size.y && taken(); });
        });
    }

    // Beneath the host's window and the editor before they draw (see waitUntilDrawn).
    xscreen::Backdrop backdrop;

    // Opens the plug-in's editor in the window; null when the plug-in gives none.
    std::unique_ptr<juce::AudioProcessorEditor> open (juce::AudioPluginInstance& instance)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
            return nullptr;

        setContentNonOwned (editor.get(), true);
        setVisible (true);
        vesk::test::pumpUntil ([&] { return editor->isShowing() && editor->getWidth() > 0; });
        waitUntilDrawn (*editor);
        return editor;
    }

    void close (std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        clearContentComponent();
        // JUCE's embedding of a VST3 editor answers a change of the plug-in's window with a
        // message to itself, which would reach it after it is gone: what is pending is delivered
        // while it is there.
        vesk::test::pumpPending();
        editor.reset();
        vesk::test::pumpPending();
    }
};

// The editor as it is on screen, written to build/test-output; answers how many different
// colours it shows (and the picture, when asked).
inline int screenshot (juce::Component& editor, const juce::String& name, juce::Image* shot = nullptr)
{
    const auto area = editor.getScreenBounds();
    const auto pixels = waitUntilDrawn (editor);
    if (pixels.empty() || pixels.size() != (size_t) area.getWidth() * (size_t) area.getHeight())
        return 0;

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = pixels[(size_t) (y * area.getWidth() + x)];
            colours.insert (p);
            image.setPixelAt (x, y, juce::Colour (p));
        }
    if (shot != nullptr)
        *shot = image;

    const auto folder = juce::File (QUELIX_TEST_OUTPUT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return (int) colours.size();
}

