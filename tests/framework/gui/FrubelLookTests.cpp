/*
 * Checks the FrubelLook look-and-feel by drawing into off-screen ARGB images and probing chosen
 * pixels, the extent of what was painted, or a reference drawing made with drawBevel, rather than
 * comparing whole pictures. The palette, sizes and font rule are pinned as exact values, and the
 * shared instance is checked through its reference count and JUCE's default look. Each test that
 * attaches the look to a JUCE component detaches it with setLookAndFeel (nullptr) before
 * returning.
 */
#include "framework/gui/FrubelLook.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// Expected channel values in 0-255, checked one channel at a time so a failure names the channel
// that differs.
struct Rgba
{
    int r, g, b, a;
};

// Exact match on all four channels; name labels the colour constant in the failure message.
void expectColour (juce::Colour c, Rgba expected, const char* name)
{
    EXPECT_EQ (c.getRed(), expected.r) << name;
    EXPECT_EQ (c.getGreen(), expected.g) << name;
    EXPECT_EQ (c.getBlue(), expected.b) << name;
    EXPECT_EQ (c.getAlpha(), expected.a) << name;
}

// Each channel may differ by up to tolerance (1 by default), so a small rounding difference in
// blended drawing does not fail the check.
void expectPixel (const juce::Image& image, int x, int y, Rgba expected, int tolerance = 1)
{
    const auto c = image.getPixelAt (x, y);
    EXPECT_NEAR (c.getRed(), expected.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR (c.getGreen(), expected.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR (c.getBlue(), expected.b, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR (c.getAlpha(), expected.a, tolerance) << "at " << x << "," << y;
}

// The smallest rectangle holding every pixel that is not fully transparent.
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // Starts empty and stays empty for a fully transparent image, which callers treat as nothing
    // drawn; painted pixels at (3,4) and (7,2) give x 3..7 and y 2..4, a 5x3 rectangle.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

TEST (FrubelLook, PaletteAndUnits)
{
    expectColour (colourBase, { 82, 81, 80, 255 }, "colourBase");
    expectColour (colourBaseLight, { 164, 162, 160, 255 }, "colourBaseLight");
    expectColour (colourBaseDark, { 41, 41, 40, 255 }, "colourBaseDark");
    // The translucent variants keep the RGB of their opaque colours and differ only in alpha: 191
    // here, 51 for the highlight.
    expectColour (colourBaseDarkTranslucent, { 41, 41, 40, 191 }, "colourBaseDarkTranslucent");
    expectColour (colourBlack, { 0, 0, 0, 255 }, "colourBlack");
    expectColour (colourLightGrey, { 192, 192, 192, 255 }, "colourLightGrey");
    expectColour (colourHighlight, { 108, 150, 196, 255 }, "colourHighlight");
    expectColour (colourHighlightTranslucent, { 108, 150, 196, 51 }, "colourHighlightTranslucent");
    expectColour (colourWhite, { 255, 255, 255, 255 }, "colourWhite");
    expectColour (colourDimWhite, { 191, 191, 191, 255 }, "colourDimWhite");

    EXPECT_EQ (rowHeight, 18);
    EXPECT_EQ (columnUnit, 30);
    EXPECT_EQ (FrubelLook::getCornerSize(), 5.0f);
    EXPECT_EQ (FrubelLook::getFontForHeight (100.0f, 10.0f).getHeight(), 8.0f);
    EXPECT_EQ (FrubelLook::getFontForHeight (1.0f, 40.0f).getHeight(), 12.0f);
}

// One reference-counted instance is handed out and is JUCE's default while any Ptr holds it; once
// the last Ptr is dropped, the default is no longer a FrubelLook, and the next call makes a new
// instance.
TEST (FrubelLook, SharedLookIsTheDefaultWhileReferenced)
{
    FrubelLook::Ptr first = getSharedLookAndFeel();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (getSharedLookAndFeel(), first.get());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());

    FrubelLook::Ptr second = getSharedLookAndFeel();
    first = nullptr;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second.get()) << "one reference keeps it alive";

    // Releasing the last reference deletes the look and returns JUCE to its own default.
    second = nullptr;
    EXPECT_EQ (dynamic_cast<FrubelLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

    FrubelLook::Ptr fresh = getSharedLookAndFeel();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), fresh.get());
}

// A FrubelLook built directly becomes JUCE's default for its lifetime, yet it must not replace the
// instance that getSharedLookAndFeel returns.
TEST (FrubelLook, UnsharedLookLeavesTheSharedOneAlone)
{
    FrubelLook::Ptr shared = getSharedLookAndFeel();
    {
        FrubelLook local;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &local);
    }
    // After the local look is destroyed, the shared call still returns the instance already held,
    // not a new one.
    EXPECT_EQ (getSharedLookAndFeel(), shared.get());
}

TEST (FrubelLook, LinearSliderBarFollowsTheValueAndSurvivesAnEmptyRange)
{
    FrubelLook look;
    const auto green = juce::Colour (0, 200, 0);

    struct Case
    {
        double minimum, maximum, value;
        int barX;
    };

    // W = 105: the 5-pixel bar starts at round (100 * proportion); an empty range puts it at 0.
    for (auto c : { Case { 0.0, 1.0, 0.5, 50 }, Case { 0.0, 1.0, 1.0, 100 }, Case { -2.0, 2.0, -2.0, 0 },
                    Case { 3.0, 3.0, 3.0, 0 } })
    {
        // A fresh slider per case, so no range or value carries over from the case before.
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setName ({});
        slider.setSize (105, 20);
        // An interval of 0 means no snapping, so a value of 0.5 stays 0.5.
        slider.setRange (c.minimum, c.maximum, 0.0);
        slider.setValue (c.value, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 105, 20, true);
        juce::Graphics g (image);
        g.setColour (green);
        // The three position arguments are all 0, yet the expected bar moves with the value, so
        // the look must read the slider's own range and value.
        look.drawLinearSlider (g, 0, 0, 105, 20, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);

        SCOPED_TRACE (c.value);
        // Case 0..1 at 0.5: proportion 0.5 gives x 50, so the bar covers x 50..54 and the probe at
        // x 52 must be green; the empty range 3..3 has no proportion and puts the bar at x 0.
        expectPixel (image, c.barX + 2, 15, { 0, 200, 0, 255 });            // the bar, lower half
        expectPixel (image, c.barX == 0 ? 60 : 20, 15, { 0, 0, 0, 0 });     // nothing beside it
        expectPixel (image, c.barX == 0 ? 60 : 20, 5, { 41, 41, 40, 191 }); // darkened upper half
        expectPixel (image, 0, 15, { 0, 0, 0, 255 });                       // black frame
    }
}

// Each case draws a 40x30 bevel and samples the top-left corner (clear when rounded), a point 2
// pixels below the top edge (shaded unless depth is 0) and the centre (clear for a depth of
// magnitude 10).
TEST (FrubelLook, BevelCornersAndDepth)
{
    struct Case
    {
        float depth, corner;
        bool cornerPixelPainted, topInteriorShaded;
    };

    for (auto c : { Case { 10.0f, -1.0f, false, true },   // negative corner is 5: the corner stays clear
                    Case { 10.0f, 0.0f, true, true },     // square corners
                    Case { -10.0f, 5.0f, false, true },   // sunken: shade at the top
                    Case { 0.0f, 5.0f, false, false } })  // depth 0: outline only
    {
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g (image);
            FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, 40.0f, 30.0f, c.depth, c.corner);
        }

        SCOPED_TRACE (juce::String (c.depth) + " / " + juce::String (c.corner));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() > 0, c.cornerPixelPainted);
        EXPECT_EQ (image.getPixelAt (20, 2).getAlpha() > 0, c.topInteriorShaded);
        EXPECT_EQ (image.getPixelAt (20, 15).getAlpha(), 0) << "the middle is clear for a depth of 10";
    }

    // A depth beyond the height shades the whole height.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        // Depth -100 exceeds the 30-pixel height, so the shading must reach the centre at y 15.
        FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, 40.0f, 30.0f, -100.0f, 5.0f);
    }
    EXPECT_GT (image.getPixelAt (20, 15).getAlpha(), 0);
}

// Text turns only when the area is taller than wide: 60x60 stays level, 60x61 turns. Eight M's are
// wider than tall when level, so a painted extent taller than wide means turned; the extent must
// also lie within the area.
TEST (FrubelLook, BoxTextTurnsOnlyInTallAreasAndStaysInside)
{
    struct Case
    {
        juce::Rectangle<float> area;
        bool turned;
    };

    for (auto c : { Case { { 0, 0, 60, 60 }, false }, Case { { 0, 0, 60, 61 }, true },
                    Case { { 30, 10, 24, 90 }, true }, Case { { 10, 30, 90, 24 }, false } })
    {
        juce::Image image (juce::Image::ARGB, 120, 120, true);
        {
            juce::Graphics g (image);
            FrubelLook::drawBoxText (g, "MMMMMMMM", c.area, juce::Justification::centred);
        }

        const auto painted = paintedBounds (image);
        SCOPED_TRACE (c.area.toString());
        ASSERT_FALSE (painted.isEmpty());
        EXPECT_EQ (painted.getHeight() > painted.getWidth(), c.turned);
        EXPECT_TRUE (c.area.getSmallestIntegerContainer().contains (painted)) << painted.toString();
    }

    // An area too small for an inner box draws nothing and does not fail.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    FrubelLook::drawBoxText (g, "text", { 0, 0, 4, 3 }, juce::Justification::centred);
}

TEST (FrubelLook, PropertyRowsAndWindowButtons)
{
    FrubelLook look;

    // A minimal concrete PropertyComponent; refresh is pure virtual in JUCE, so it needs an empty
    // body.
    struct Row : juce::PropertyComponent
    {
        Row() : juce::PropertyComponent ("row") {}
        void refresh() override {}
    } row;
    // At width 300 the content takes the right 100 pixels; at width 2 it starts at x 2 with zero
    // width rather than a negative one.
    for (auto [width, expected] : { std::pair { 300, juce::Rectangle<int> (200, 0, 100, 20) },
                                    std::pair { 2, juce::Rectangle<int> (2, 0, 0, 20) } })
    {
        row.setSize (width, 20);
        EXPECT_EQ (look.getPropertyComponentContentPosition (row), expected);
    }

    struct Case
    {
        int type;
        const char* name;
        const char* text; // UTF-8
        const char* tooltip;
    };

    // Type 7, outside the three listed kinds, must give the same name, text and tooltip as the
    // maximise button.
    for (auto c : { Case { juce::DocumentWindow::closeButton, "x", "x", "close" },
                    Case { juce::DocumentWindow::minimiseButton, "-", "\xe2\x88\x92", "minimize" }, // a minus sign
                    Case { juce::DocumentWindow::maximiseButton, "O", "O", "maximize" },
                    Case { 7, "O", "O", "maximize" } })
    {
        // The caller owns the button that createDocumentWindowButton returns, so unique_ptr
        // deletes it each iteration.
        std::unique_ptr<juce::Button> button (look.createDocumentWindowButton (c.type));
        EXPECT_EQ (button->getName(), c.name);
        EXPECT_EQ (button->getButtonText(), juce::String::fromUTF8 (c.text));
        EXPECT_EQ (button->getTooltip(), c.tooltip);
    }

    // The scrollbar is as wide as one row.
    EXPECT_EQ (look.getDefaultScrollbarWidth(), rowHeight);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId), colourHighlight);
    EXPECT_EQ (look.findColour (juce::PopupMenu::textColourId), colourWhite);
}

// The buttons of a window's title bar (the Standalone's) show their glyphs upright and of a size
// a person reads at a glance: the minimise button a bar as wide as the close button's cross, not
// a tick of a pixel or two.
TEST (FrubelLook, WindowButtonsShowUprightGlyphs)
{
    FrubelLook look;
    // The last argument false keeps the window off the desktop; its buttons are read from
    // snapshots.
    juce::DocumentWindow window ("Quelix", colourBase, juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&look);
    window.setSize (400, 300);

    struct Case
    {
        juce::Button* button;
        int minWidth, minHeight, maxHeight;
    };
    // Close and maximise glyphs must be at least 4x4 and at most 26 tall; the minimise glyph must
    // be at least 5 wide but only 1 or 2 tall, a flat bar.
    for (const auto& c : { Case { window.getCloseButton(), 4, 4, 26 }, Case { window.getMinimiseButton(), 5, 1, 2 },
                           Case { window.getMaximiseButton(), 4, 4, 26 } })
    {
        ASSERT_NE (c.button, nullptr);
        SCOPED_TRACE (c.button->getTooltip());
        // As on the desktop, where a window's buttons are enabled.
        c.button->setEnabled (true);
        // Scale 1 makes snapshot pixels match component units, so the size limits are in pixels.
        const auto image = c.button->createComponentSnapshot (c.button->getLocalBounds(), true, 1.0f);

        // The glyph: what is drawn in the look's white.
        juce::Rectangle<int> ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (ink.getWidth(), c.minWidth) << ink.toString();
        EXPECT_GE (ink.getHeight(), c.minHeight) << ink.toString();
        EXPECT_LE (ink.getHeight(), c.maxHeight) << ink.toString();
    }
    // Detaches the look while both objects still exist.
    window.setLookAndFeel (nullptr);
}

// On a horizontal bar, directions 1 and 3 (right and left in JUCE's numbering) must paint exactly
// the reference bevel, with no arrow, while direction 0 must differ; every button is drawn hovered
// and not pressed.
TEST (FrubelLook, HorizontalScrollbarButtonsShowOnlyTheirBevel)
{
    FrubelLook look;
    juce::ScrollBar bar (false);

    auto paintButton = [&] (int direction)
    {
        juce::Image image (juce::Image::ARGB, 18, 18, true);
        juce::Graphics g (image);
        look.drawScrollbarButton (g, bar, 18, 18, direction, false, true, false);
        return image;
    };

    juce::Image bevelOnly (juce::Image::ARGB, 18, 18, true);
    {
        juce::Graphics g (bevelOnly);
        // The reference: the same 18x18 bevel, depth 10 and corner -1, that the buttons are
        // compared with.
        FrubelLook::drawBevel (g, colourBase, 0.0f, 0.0f, 18.0f, 18.0f, 10.0f, -1.0f);
    }

    auto sameAsBevel = [&] (const juce::Image& image)
    {
        // Exact pixel equality over the whole image; any arrow pixel makes it differ.
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                if (image.getPixelAt (x, y) != bevelOnly.getPixelAt (x, y))
                    return false;
        return true;
    };

    EXPECT_TRUE (sameAsBevel (paintButton (1)));
    EXPECT_TRUE (sameAsBevel (paintButton (3)));
    EXPECT_FALSE (sameAsBevel (paintButton (0)));
    // Pixel (9,10) lies near the centre of the 18x18 button, where the arrow is.
    EXPECT_GT (paintButton (0).getPixelAt (9, 10).getBrightness(), 0.9f) << "the up arrow is filled while hovered";
}

} // namespace
// The text typed into a file chooser's boxes and into a file name box becomes a file inside JUCE:
// a paste of many "/." segments must not reach it longer than a path to a file may be.
// A file chooser's row shows a name that holds line breaks on one line, as if they were spaces.
TEST (FrubelLook, FileChooserRowsShowANameOnOneLine)
{
    FrubelLook look;
    // The thread is never started here; the contents list needs one to be constructed.
    juce::TimeSliceThread thread ("unused");
    juce::DirectoryContentsList contents (nullptr, thread);
    juce::FileListComponent list (contents);
    list.setLookAndFeel (&look);

    const auto row = [&] (const juce::String& name) {
        juce::Image image (juce::Image::ARGB, 300, 22, true);
        juce::Graphics g (image);
        // Drawn with no icon, empty size and date text, not selected, at row 0.
        look.drawFileBrowserRow (g, 300, 22, juce::File ("/x/" + name), name, nullptr, {}, {}, false, false, 0, list);
        return image;
    };
    const auto oneLine = row ("two lines and more.xml");
    // A newline, a CRLF pair and a tab must each render exactly as one space does, pixel for
    // pixel, against the row with plain spaces.
    const auto broken = row ("two\nlines\r\nand\tmore.xml");
    bool same = true;
    for (int y = 0; y < oneLine.getHeight(); ++y)
        for (int x = 0; x < oneLine.getWidth(); ++x)
            same = same && oneLine.getPixelAt (x, y) == broken.getPixelAt (x, y);
    EXPECT_TRUE (same);
    list.setLookAndFeel (nullptr);
}

TEST (FrubelLook, FileNameBoxesTakeNoLongerTextThanAPathToAFile)
{
    FrubelLook look;
    // 200000 characters of "/." segments, far beyond the 4095 a box may hold.
    const auto paste = juce::String::repeatedString ("/.", 100000);

    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        juce::File(), nullptr, nullptr);
    browser.setLookAndFeel (&look);
    browser.setSize (400, 300);
    juce::TextEditor* nameBox = nullptr;
    // The last TextEditor among the browser's direct children is taken as its file name box.
    for (auto* child : browser.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            nameBox = editor;
    ASSERT_NE (nameBox, nullptr);
    nameBox->insertTextAtCaret (paste);
    EXPECT_EQ (nameBox->getText().length(), 4095);

    // A combo box's typed text, as in the chooser's folder box and a file name box.
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setEditableText (true);
    box.showEditor();
    // An editable ComboBox's first child is its Label, and showEditor gives that Label a live
    // TextEditor to paste into.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    ASSERT_NE (label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->insertTextAtCaret (paste);
    EXPECT_EQ (label->getCurrentTextEditor()->getText().length(), 4095);

    box.setLookAndFeel (nullptr);
    browser.setLookAndFeel (nullptr);
}
} // namespace vesk
