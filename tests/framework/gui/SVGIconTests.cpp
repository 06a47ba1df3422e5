/*
 * Tests the icon sheet lookup and the icon button that paints its paths. A small inline sheet pins
 * down which elements count as icons, how lookups are cached and what broken sheets give, and the
 * program's shared sheet is checked against every id the code asks for. The button tests paint
 * into images and compare the middle pixel, where the "x" strokes cross, with the look's colours
 * for each toggle and enabled state. The last test draws every required icon into one picture and
 * then checks each cell of that picture for icon and id pixels.
 */
#include "framework/gui/FrubelLook.h"
#include "framework/gui/SVGIcon.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// Every icon id the program's code asks for.
const char* const requiredIconIds[] = {
    "solo", "power", "delete", "x", "gear", "logo", "star", "clock", "volume", "lock",
    "save", "load", "snapshot", "left", "right", "checked", "semiChecked", "user",
    "top", "bottom", "dry", "loop", "jack", "q", "eqFreq", "eqGain", "empty",
    "bp", "hp", "hs", "lp", "ls", "nt", "pk",
    "bp-freq", "hp-freq", "hs-freq", "lp-freq", "ls-freq", "nt-freq", "pk-freq",
    "hs-gain", "ls-gain", "pk-gain",
    "c_all", "c_left", "c_mid", "c_right", "c_side",
};

// The layer's translate(100,100) lets a path at x 0 show that the transform is skipped, the two
// "twice" paths differ in width so the width tells which was found, and the paths in defs, in a
// nested group and in a later group all lie outside the first layer's direct children.
const char* const smallSheet = R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg">
  <defs><path id="inDefs" d="M0,0 L5,0 L5,5 Z"/></defs>
  <metadata/>
  <g id="layer1" transform="translate(100,100)">
    <path id="twice" d="M0,0 L10,0 L10,10 Z"/>
    <path id="twice" d="M0,0 L20,0 L20,20 Z"/>
    <g id="group"><path id="nested" d="M0,0 L3,0 L3,3 Z"/></g>
    <path id="semiChecked" d="M0,0 L3,0 L3,4 Z"/>
    <path d="M0,0 L7,0 L7,7 Z"/>
  </g>
  <g id="later"><path id="inLaterGroup" d="M0,0 L5,0 L5,5 Z"/></g>
</svg>)svg";

TEST (SVGIcon, LooksUpDirectChildrenOfTheFirstLayerExactly)
{
    SVGIcon icons (smallSheet);

    // Each case gives the expected path width, 0 when the lookup yields an empty path, and whether
    // looking the id up adds exactly one cache entry.
    struct Case
    {
        const char* id;
        float width;     // 0: empty path
        bool cached;
    };

    for (auto c : { Case { "twice", 10.0f, true },         // the first of two equal ids
                    Case { "semiChecked", 3.0f, true },
                    Case { "semichecked", 0.0f, false },   // ids differ by case
                    Case { "group", 0.0f, true },          // an id without outline: cached empty
                    Case { "nested", 0.0f, false },        // not a direct child of the layer
                    Case { "inDefs", 0.0f, false },
                    Case { "inLaterGroup", 0.0f, false },
                    Case { "start", 0.0f, false },
                    Case { "", 0.0f, false } })            // children without an id are not icons
    {
        SCOPED_TRACE (c.id);
        const auto before = icons.getNumCachedPaths();

        // Each id is looked up twice so the second answer can be checked like the first and, with
        // the count below, a repeated hit can be shown to add no second entry: "twice" moves the
        // count from before to before + 1, not before + 2.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto path = icons.getPath (c.id);
            EXPECT_EQ (path.getBounds().getWidth(), c.width);
            // Sheet coordinates: the layer's transform is not applied.
            if (c.width > 0.0f)
            {
                EXPECT_EQ (path.getBounds().getX(), 0.0f);
            }
        }

        // Only ids found among the layer's direct children are cached, "group" included although
        // its path is empty; misses such as "nested" leave the count unchanged.
        EXPECT_EQ (icons.getNumCachedPaths(), before + (c.cached ? 1 : 0));
    }

    // The ids come in sheet order with the duplicate kept, so four entries; the id-less path and
    // everything outside the layer are absent.
    EXPECT_EQ (icons.getIconIds(), (juce::StringArray { "twice", "twice", "group", "semiChecked" }));
}

TEST (SVGIcon, BrokenSheetGivesEmptyPaths)
{
    // The inputs are empty text, text that is not XML, an svg with no layer group and a truncated
    // document; each must give an empty path and cache nothing.
    for (auto* text : { "", "not xml at all", "<svg><defs/></svg>", "<svg><g><path id=\"a\" d=\"M 0 0 L" })
    {
        SVGIcon icons (text);
        EXPECT_TRUE (icons.getPath ("a").isEmpty()) << text;
        EXPECT_EQ (icons.getNumCachedPaths(), 0) << text;
    }
}

TEST (SVGIcon, ProgramSheetHasEveryIconTheCodeAsksFor)
{
    auto* icons = SVGIcon::getInstance();
    ASSERT_NE (icons, nullptr);
    EXPECT_EQ (SVGIcon::getInstance(), icons);

    const auto ids = icons->getIconIds();
    // Each id must give a path wider and taller than 4 units and appear exactly once among the
    // sheet's ids, since a duplicate would be hidden behind its first copy.
    for (auto* id : requiredIconIds)
    {
        const auto bounds = icons->getPath (id).getBounds();
        EXPECT_GT (bounds.getWidth(), 4.0f) << id;
        EXPECT_GT (bounds.getHeight(), 4.0f) << id;
        EXPECT_EQ (std::count (ids.begin(), ids.end(), juce::String (id)), 1) << id;
    }
}

TEST (SVGIcon, DrawablesFitTheRowSquare)
{
    // An empty id gives no drawable at all, while an unknown id still gives a DrawablePath, only
    // with an empty path.
    EXPECT_EQ (SVGIcon::createDrawable ({}, false), nullptr);

    const auto missing = SVGIcon::createDrawable ("start", false);
    ASSERT_NE (missing, nullptr);
    EXPECT_TRUE (dynamic_cast<juce::DrawablePath&> (*missing).getPath().isEmpty());

    for (auto highlighted : { false, true })
    {
        const auto drawable = SVGIcon::createDrawable ("star", highlighted);
        auto& path = dynamic_cast<juce::DrawablePath&> (*drawable);
        const auto bounds = path.getPath().getBounds();

        // The star is scaled so its longer side equals rowHeight and it sits inside the row square
        // at the origin, with 0.01 allowed for rounding.
        EXPECT_NEAR (juce::jmax (bounds.getWidth(), bounds.getHeight()), (float) rowHeight, 0.01f);
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, rowHeight, rowHeight).expanded (0.01f).contains (bounds));
        EXPECT_EQ (path.getFill().colour, highlighted ? colourHighlight : colourWhite);
    }
}

//==============================================================================
// The colour at the middle of a button showing "x", whose strokes cross there.
juce::Colour middleOf (IconButton& button, juce::Colour behind = colourBlack)
{
    // The temporary parent has the button's size so the picture also shows the button's own alpha
    // over the filled background; the button is detached again before the parent goes out of
    // scope.
    juce::Component parent;
    parent.setSize (button.getWidth(), button.getHeight());
    parent.addAndMakeVisible (button);
    button.setTopLeftPosition (0, 0);

    juce::Image image (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (behind);
        parent.paintEntireComponent (g, false);
    }
    parent.removeChildComponent (&button);
    // For a 40 x 40 button this reads the pixel at (20, 20).
    return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
}

// Only the colour channels are compared, within 2 by default; alpha is ignored.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
}

TEST (IconButton, ColoursFollowToggleAndEnabledState)
{
    IconButton button ("x", {});
    button.setSize (40, 40);

    // Counting clicks shows that setToggled changes the state without reporting a click.
    struct Listener : juce::Button::Listener
    {
        int clicks = 0, stateChanges = 0;
        void buttonClicked (juce::Button*) override { ++clicks; }
        void buttonStateChanged (juce::Button*) override { ++stateChanges; }
    } listener;
    button.addListener (&listener);

    expectNear (middleOf (button), colourWhite);

    button.setToggled (true);
    EXPECT_TRUE (button.getToggleState());
    expectNear (middleOf (button), colourHighlight);
    EXPECT_EQ (listener.clicks, 0);

    button.setToggled (false);
    expectNear (middleOf (button), colourWhite);

    // Disabled: the whole button at alpha 0.3 over what lies behind it.
    button.setEnabledState (false);
    EXPECT_FALSE (button.isEnabled());
    EXPECT_NEAR (button.getAlpha(), 0.3f, 0.01f);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // White at alpha 0.3 over black gives 0.3 × 255 ≈ 77 in each channel, hence (77, 77, 77).
    expectNear (middleOf (button, colourBlack), juce::Colour (77, 77, 77));

    button.setEnabledState (true);
    EXPECT_FLOAT_EQ (button.getAlpha(), 1.0f);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    expectNear (middleOf (button), colourWhite);

    button.removeListener (&listener);
}

TEST (IconButton, NamesAndIcons)
{
    struct Case
    {
        const char* icon;
        const char* name;
        const char* expectedName;
    };

    // A given name wins, no name falls back to the icon id, and both empty stay empty.
    for (auto c : { Case { "delete", "", "delete" }, Case { "x", "close", "close" }, Case { "", "", "" } })
        EXPECT_EQ (IconButton (c.icon, c.name).getName(), c.expectedName);

    // A missing icon leaves the base box with its bevel: the middle shows the base colour.
    IconButton missing ("start", {});
    missing.setSize (40, 40);
    expectNear (middleOf (missing), colourBase);

    // Changing the icon on the same button brings the white "x" back to the middle.
    missing.setIcon ("x");
    EXPECT_EQ (missing.getIcon(), "x");
    expectNear (middleOf (missing), colourWhite);
}

//==============================================================================
// Draws every icon the code asks for as an icon button on the look's colours, with its id
// beneath, into one picture under the build folder so that a person can look them over.
TEST (IconButton, RendersTheIconSheetPicture)
{
    // The 49 ids fill 8 columns, and rows rounds up: (49 + 7) / 8 = 7, so the picture is 768 x
    // 588.
    constexpr int columns = 8, cellW = 96, cellH = 84, buttonSize = 48;
    const int count = (int) std::size (requiredIconIds);
    const int rows = (count + columns - 1) / columns;

    juce::Image sheet (juce::Image::RGB, columns * cellW, rows * cellH, true);
    juce::Graphics g (sheet);
    g.fillAll (colourBaseDark);

    for (int i = 0; i < count; ++i)
    {
        const auto cellX = (i % columns) * cellW;
        const auto cellY = (i / columns) * cellH;

        IconButton button (requiredIconIds[i], {});
        button.setSize (buttonSize, buttonSize);
        // Only the last column, where i % 8 is 7, is toggled.
        button.setToggled (i % columns == columns - 1);  // one column shows the toggled colour

        {
            const juce::Graphics::ScopedSaveState state (g);
            // The button is centred across the cell, (96 - 48) / 2 = 24 in from its left, and 6
            // down from its top.
            g.setOrigin (cellX + (cellW - buttonSize) / 2, cellY + 6);
            button.paintEntireComponent (g, false);
        }

        // The id strip starts 58 below the cell's top, clear of the button, which ends at 6 + 48 =
        // 54.
        FrubelLook::drawBoxText (g, requiredIconIds[i],
                                 juce::Rectangle<float> ((float) cellX, (float) (cellY + 58), (float) cellW, 20.0f),
                                 juce::Justification::centred);
    }

    test::writePng (sheet, "icon-sheet");

    // Every cell shows its icon (in white, the toggled column in the highlight colour) inside
    // the button's bevel, and its id in white beneath.
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (requiredIconIds[i]);
        const juce::Rectangle<int> cell ((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
        // The button's square in the cell, shrunk by 6 on each side to 36 x 36 so that only the
        // icon is counted and not the bevel.
        const auto inside = cell.withSizeKeepingCentre (buttonSize, buttonSize).withY (cell.getY() + 6).reduced (6);
        const auto iconColour = i % columns == columns - 1 ? colourHighlight : colourWhite;
        // An icon needs more than 60 pixels within 40 of its colour, an id more than 3 near-white
        // pixels in its strip.
        EXPECT_GT (test::countPixelsNear (sheet, inside, iconColour, 40), 60) << "no icon";
        EXPECT_GT (test::countPixelsNear (sheet, cell.withTrimmedTop (58).withHeight (20), colourWhite, 60), 3) << "no id";
    }
}

} // namespace
} // namespace vesk
