#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/CompPopup.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/gui/QuickEditorWindow.h"
#include "framework/gui/ZoomerViewPort.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/TaggedItemBase.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/TestOutput.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// A box with a caption, standing in for whatever a view shows.
struct Caption : juce::Component
{
    explicit Caption (const juce::String& t, int w, int h) : text (t) { setSize (w, h); }

    void paint (juce::Graphics& g) override
    {
        FrubelLook::fillBackgroundBox (g, 0.0f, 0.0f, (float) getWidth(), (float) getHeight(), -1.0f);
        FrubelLook::drawBoxText (g, text, getLocalBounds().toFloat(), juce::Justification::centred);
    }

    juce::String text;
};

// Every picture is taken with the program's own look.
struct ToolkitPictures : ::testing::Test
{
    static juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

    FrubelLook::Ptr look { getSharedLookAndFeel() };
};

TEST_F (ToolkitPictures, BevelOverlay)
{
    BevelOverlayComp overlay;
    Caption inside ("under the bevel", 160, 40);
    overlay.setSize (160, 40);
    overlay.addAndMakeVisible (inside);
    test::writePng (snapshot (overlay), "bevel-overlay");
}

TEST_F (ToolkitPictures, QuickEditorWindow)
{
    test::EditorFixture editor;
    SimpleNamableObject owner;
    owner.setName ("filter");
    auto* window = QuickEditorWindow::show (&owner, new Caption ("the node's editor", 220, 90), &editor.view,
                                            "edit ", "");
    ASSERT_NE (window, nullptr);
    test::writePng (snapshot (editor), "quick-editor-window");
    QuickEditorWindow::closeAll();
}

TEST_F (ToolkitPictures, PopUpBelowItsTarget)
{
    if (! test::hasDisplay())
        GTEST_SKIP() << "the pop-up lives on the desktop";

    Caption target ("target", 80, 20);
    juce::Component editor;
    editor.setSize (240, 100);
    target.setTopLeftPosition (80, 10);
    editor.addAndMakeVisible (target);
    editor.addToDesktop (0);

    CompPopup::show (new Caption ("pop-up content", 160, 50), &target);
    auto& popup = *CompPopup::getInstance();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&popup, true);

    // The editor with the pop-up laid over it where the screen shows it.
    auto picture = snapshot (editor);
    {
        juce::Graphics g (picture);
        const auto at = editor.getLocalPoint (nullptr, popup.getScreenPosition());
        g.setOpacity (popup.getAlpha());
        g.drawImageAt (snapshot (popup), at.x, at.y);
    }
    test::writePng (picture, "popup");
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
            paintDropHighlight (g, getLocalBounds().toFloat());
        }
    };

    SimpleTaggedItem a ("a.xml", "preset", "a"), b ("b.xml", "preset", "b");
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
    over.itemDragEnter ({ dragDescriptions::source, nullptr, {} });

    juce::Image picture (juce::Image::ARGB, dragImage.getWidth() + 20 + 2 * 130, 64, true);
    {
        juce::Graphics g (picture);
        g.fillAll (colourBaseDark);
        g.drawImageAt (dragImage, 0, 0);
        g.drawImageAt (snapshot (waiting), dragImage.getWidth() + 20, 12);
        g.drawImageAt (snapshot (over), dragImage.getWidth() + 150, 12);
    }
    test::writePng (picture, "drag-and-drop");
}

TEST_F (ToolkitPictures, ZoomedViewWithItsNavigator)
{
    struct Striped : juce::Component
    {
        Striped() { zoomed.setFitWidth (4.0f); zoomed.setFitHeight (1.0f); }
        void paint (juce::Graphics& g) override
        {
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
    viewPort.getZoomer().zoomBy (200.0f, 0.0f, 2.5f, 1.0f);
    viewPort.changeListenerCallback (&view.zoomed);
    test::writePng (snapshot (viewPort), "zoomer-view-port");
}

} // namespace
} // namespace vesk
