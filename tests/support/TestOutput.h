#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace vesk::test
{
// Writes the image as "<name>.png" into the test output folder, for people to look at what the
// user sees.
inline void writePng (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (QUELIX_TEST_OUTPUT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    out.flush();
    EXPECT_GT (file.getSize(), 100);
}
} // namespace vesk::test
