/*
 * Renders toolkit components with the shared FrubelLook into images, writes each one out through
 * test::writePng, and checks the pictures by counting pixels near given colours. Caption gives
 * each test a box of white text to look for, and showsText turns a pixel count over an area into a
 * yes or no. Each test builds its components and snapshots them. The pop-up and drag tests also
 * draw several snapshots into one image before checking where text or tints appear.
 */
#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/CompPopup.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/gui/QuickEditorWindow.h"
#include "framework/gui/ZoomerViewPort.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/TaggedItemBase.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/PixelChecks.h"
#include "tests/support/TestOutput.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// A box with a caption, standing in for whatever a view shows.
struct Caption : juce::Component
{
    // Sets its own size, because nothing lays it out and the snapshots and parents read its width
    // and height directly.
    explicit Caption (const juce::String& t, int w, int h) : text (t) { setSize (w, h); }

    void paint (juce::Graphics& g) override
    {
        // Fills the whole box before drawing the text, so the pixels around the caption come from
        // the look and not from what lies beneath.
        FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);
        FrubelLook::drawBoxText (g, text, getLocalBounds().toFloat(), juce::Justification::centred);
    }

    juce::String text;
};

// Every picture is taken with the program's own look.
struct ToolkitPictures : ::testing::Test
{
    // Includes children and uses scale 1, so picture coordinates equal the component's local
    // pixels; the checks depend on this when they pass areas from getLocalBounds or getBounds.
    static juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

    // Whether the area of the picture shows white text.
    static bool showsText (const juce::Image& picture, juce::Rectangle<int> area)
    {
        // Requires more than 20 pixels within tolerance 60 of white, so a few light pixels, such
        // as a bevel edge, do not count as text.
        return test::countPixelsNear (picture, area, colourWhite, 60) > 20;
    }

    // Keeps the shared look alive while the test's components paint.
    FrubelLook::Ptr look { getSharedLookAndFeel() };
};

TEST_F (ToolkitPictures, BevelOverlay)
{
    BevelOverlayComp overlay;
    Caption inside ("under the bevel", 160, 40);
    overlay.setSize (160, 40);
    overlay.addAndMakeVisible (inside);
    // The caption is a child of the overlay, so the snapshot shows the overlay's drawing combined
    // with the caption.
    const auto picture = snapshot (overlay);
    test::writePng (picture, "bevel-overlay");

    // The caption shows through; the bevel lightens the top edge and darkens the bottom one.
    EXPECT_TRUE (showsText (picture, overlay.getLocalBounds().reduced (10)));
    // Rows 0 and 39 are the first and last rows of the 40-high overlay, sampled at its middle
    // column 80; each must differ from the base brightness by more than 0.05.
    EXPECT_GT (picture.getPixelAt (80, 0).getBrightness(), colourBase.getBrightness() + 0.05f);
    EXPECT_LT (picture.getPixelAt (80, 39).getBrightness(), colourBase.getBrightness() - 0.05f);
}

TEST_F (ToolkitPictures, QuickEditorWindow)
{
    test::EditorFixture editor;
    SimpleNamableObject owner;
    owner.setName ("filter");
    // The snapshot below is taken of the editor fixture, so the text check passes only if the
    // window ends up inside it.
    auto* window = QuickEditorWindow::show (&owner, new Caption ("the node's editor", 220, 90), &editor.view,
                                            "edit ", "");
    ASSERT_NE (window, nullptr);
    const auto picture = snapshot (editor);
    test::writePng (picture, "quick-editor-window");

    // The window stands over the editor and shows its content's caption.
    const auto shown = editor.getLocalArea (window, window->getLocalBounds());
    EXPECT_TRUE (showsText (picture, shown));
    // The strip below the window's bottom must hold no white text, so the caption appears only
    // where the window is.
    EXPECT_FALSE (showsText (picture, editor.getLocalBounds().withTrimmedTop (shown.getBottom())));
    // Runs before owner and editor are destroyed at the end of the scope.
    QuickEditorWindow::closeAll();
}

TEST_F (ToolkitPictures, PopUpBelowItsTarget)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "the pop-up lives on the desktop";

    Caption target ("target", 80, 20);
    juce::Component editor;
    editor.setSize (240, 100);
    target.setTopLeftPosition (80, 10);
    editor.addAndMakeVisible (target);
    // The editor goes on the desktop so the target has screen bounds for the pop-up to be placed
    // against.
    editor.addToDesktop (0);

    CompPopup::show (new Caption ("pop-up content", 160, 50), &target);
    auto& popup = *CompPopup::getInstance();
    // Passing true moves the pop-up straight to the end of its animation, so the snapshot does not
    // catch it part way.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&popup, true);

    // The editor with the pop-up laid over it where the screen shows it.
    auto picture = snapshot (editor);
    // A null source makes getLocalArea read the pop-up's bounds as screen coordinates and convert
    // them into the editor's.
    const auto shown = editor.getLocalArea (nullptr, popup.getScreenBounds());
    {
        juce::Graphics g (picture);
        // Draws the pop-up at its current alpha, matching how it would look over the editor.
        g.setOpacity (popup.getAlpha());
        g.drawImageAt (snapshot (popup), shown.getX(), shown.getY());
    }
    test::writePng (picture, "popup");

    // The pop-up's caption shows below the target's.
    EXPECT_GE (shown.getY(), target.getBottom());
    EXPECT_TRUE (showsText (picture, target.getBounds()));
    EXPECT_TRUE (showsText (picture, shown));
    delete &popup;
}

TEST_F (ToolkitPictures, DragImageAndDropHighlight)
{
    struct Target : Caption, MarduneDragAndDropTarget
    {
        Target (const juce::String& t) : Caption (t, 120, 40), MarduneDragAndDropTarget (this) {}
        void paint (juce::Graphics& g) override
        {
            Caption::paint (g);
            // The highlight is painted over the caption, so the tint checks below measure it on
            // top of the base colour.
            paintDropHighlight (g, getLocalBounds().toFloat());
        }
    };

    SimpleTaggedItem a ("a.xml", "preset", "a"), b ("b.xml", "preset", "b");
    // Two tagged objects and one file fill the payload; the drag image is taken before clear()
    // empties the payload.
    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    payload->addObject (&a);
    payload->addObject (&b);
    payload->addFile ("/tmp/x.wav");
    const auto dragImage = payload->createDragImage();
    payload->clear();

    // Two targets waiting for a drop, the second with the drag over it.
    Target waiting ("waiting"), over ("drag over");
    waiting.setDragInterested (true);
    over.setDragInterested (true);
    // Only this target gets itemDragEnter, which is the one difference between the two targets in
    // the picture.
    over.itemDragEnter ({ dragDescriptions::source, nullptr, {} });

    // The width is the drag image, a 20-pixel gap and two 130-pixel slots for the 120-wide
    // targets. For a 100-wide drag image the picture is 380 wide, with 'waiting' at x 120 and
    // 'over' at x 250, both at y 12.
    juce::Image picture (juce::Image::ARGB, dragImage.getWidth() + 20 + 2 * 130, 64, true);
    {
        juce::Graphics g (picture);
        // A dark base means the white pixels that are counted come only from what was drawn on it.
        g.fillAll (colourBaseDark);
        g.drawImageAt (dragImage, 0, 0);
        g.drawImageAt (snapshot (waiting), dragImage.getWidth() + 20, 12);
        g.drawImageAt (snapshot (over), dragImage.getWidth() + 150, 12);
    }
    test::writePng (picture, "drag-and-drop");

    // The dragged objects' icons in white; a waiting target tinted strongly with the highlight
    // colour, the one under the drag lightly.
    EXPECT_GT (test::countPixelsNear (picture, dragImage.getBounds(), colourWhite, 40), dragImage.getWidth() * 4);
    // Shrinks a target's 120 x 40 area by 6 on each side, to 108 x 28 = 3024 pixels. More than
    // 1512 of them must lie within 3 of the base colour mixed toward the highlight by amount.
    const auto tint = [&] (int x, float amount) {
        const auto area = juce::Rectangle<int> (x, 12, 120, 40).reduced (6);
        return test::countPixelsNear (picture, area, colourBase.interpolatedWith (colourHighlight, amount), 3)
               > area.getWidth() * area.getHeight() / 2;
    };
    // The first slot begins 20 pixels after the drag image, where 'waiting' was drawn.
    EXPECT_TRUE (tint (dragImage.getWidth() + 20, 0.666f)) << "waiting";
    EXPECT_TRUE (tint (dragImage.getWidth() + 150, 0.333f)) << "drag over";
}

TEST_F (ToolkitPictures, ZoomedViewWithItsNavigator)
{
    struct Striped : juce::Component
    {
        // Fits of 4 across and 1 down let only the horizontal axis zoom.
        Striped() { zoomed.setFitWidth (4.0f); zoomed.setFitHeight (1.0f); }
        void paint (juce::Graphics& g) override
        {
            // Sixteen stripes, each a sixteenth of the width, alternate between the two colours so
            // every zoomed part shows both.
            for (int i = 0; i < 16; ++i)
            {
                g.setColour (i % 2 == 0 ? colourHighlight : colourBaseLight);
                g.fillRect (juce::Rectangle<float> ((float) getWidth() * (float) i / 16.0f, 0.0f,
                                                    (float) getWidth() / 16.0f, (float) getHeight()));
            }
        }
        Zoomed zoomed { this, true };
    } view;

    ZoomerViewPort viewPort;
    viewPort.setBounds (0, 0, 400, 118);
    viewPort.setZoomedComponent (&view.zoomed, false);
    // Zooms 2.5 times horizontally around x 200 and leaves the vertical zoom at 1.
    viewPort.getZoomer().zoomBy (200.0f, 0.0f, 2.5f, 1.0f);
    // Brings the navigator up to date with the new zoom before the snapshot is taken.
    viewPort.changeListenerCallback (&view.zoomed);
    const auto picture = snapshot (viewPort);
    test::writePng (picture, "zoomer-view-port");

    // Below the navigator the stripes, both colours; in it, the thumb as wide as the part shown.
    auto* navigator = viewPort.getNavigator (ZoomerViewPort::topNavigator);
    ASSERT_NE (navigator, nullptr);
    // Leaves only the area below the navigator strip, where the stripes are shown.
    const auto stripes = viewPort.getLocalBounds().withTrimmedTop (navigator->getBottom());
    for (auto colour : { colourHighlight, colourBaseLight })
        EXPECT_GT (test::countPixelsNear (picture, stripes, colour, 3), stripes.getWidth() * stripes.getHeight() / 4);
    // A one-pixel row across the navigator's middle, which crosses the thumb.
    const auto thumbRow = juce::Rectangle<int> (0, navigator->getHeight() / 2, navigator->getWidth(), 1);
    // The thumb's width is the navigator's width over the zoom: 400 / 2.5 gives 160 pixels of base
    // colour, within 12.
    EXPECT_NEAR (test::countPixelsNear (picture, thumbRow, colourBase, 3), navigator->getWidth() / 2.5, 12.0);
}

} // namespace
} // namespace vesk
