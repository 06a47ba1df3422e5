/*
 * Tests three parameter views: the analyzer that lays out an icon, name, description and slider
 * for one parameter, the pop-up that shows a parameter's title above a slider, and the property
 * row. Each check builds the view on a SimpleParameter, sizes it, and reads back child bounds and
 * texts. It then drives the embedded slider with test::Mouse to see which lock and undo history
 * the edit used. That includes the fallbacks when the view has no opener or editor around it.
 */
#include "parameters/views/ParameterAnalyzer.h"
#include "parameters/views/ParameterPopup.h"
#include "parameters/views/ParameterPropertyComp.h"

#include "framework/gui/CompPopup.h"
#include "frame/VeskFrame.h"
#include "parameters/SimpleParameter.h"
#include "tests/frame/FrameTestProduct.h"
#include "tests/parameters/views/ViewFixtures.h"

namespace vesk
{
namespace
{
using Box = juce::Rectangle<int>;

TEST (ParameterAnalyzer, OneLineAndTallLayouts)
{
    struct Case
    {
        int height;
        Box icon, name, description, slider;
    };

    // At height 18 all four parts sit in one row: icon 18, name 90, description 202 and slider 90,
    // so 18 + 90 + 202 + 90 = 400. At 36 the icon grows to a 36 square and the name fills the top
    // half up to the slider at 310. The description takes the whole bottom half right of the icon,
    // and the slider keeps its one-row box at the top right.
    const Case cases[] = {
        { 18, { 0, 0, 18, 18 }, { 18, 0, 90, 18 }, { 108, 0, 202, 18 }, { 310, 0, 90, 18 } },
        { 36, { 0, 0, 36, 36 }, { 36, 0, 274, 18 }, { 36, 18, 364, 18 }, { 310, 0, 90, 18 } },
    };

    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    gain.setDisplayName ("input gain");
    gain.setDescription ("how loud the input is");
    gain.setIconName ("volume");

    for (const auto& c : cases)
    {
        ParameterAnalyzer analyzer (&gain);
        analyzer.setSize (400, c.height);

        ASSERT_NE (analyzer.getSlider(), nullptr);
        EXPECT_EQ (analyzer.getIcon().getBounds(), c.icon) << c.height;
        EXPECT_EQ (analyzer.getNameLabel().getBounds(), c.name) << c.height;
        EXPECT_EQ (analyzer.getDescriptionLabel().getBounds(), c.description) << c.height;
        EXPECT_EQ (analyzer.getSlider()->getBounds(), c.slider) << c.height;

        EXPECT_EQ (analyzer.getNameLabel().getText(), "input gain");
        EXPECT_EQ (analyzer.getDescriptionLabel().getText(), "how loud the input is");
        EXPECT_EQ (analyzer.getIcon().getIcon(), "volume");
        EXPECT_FALSE (analyzer.getSlider()->usesPopup());

        test::paintToPng (analyzer, "parameter-analyzer-" + juce::String (c.height));
    }
}

TEST (ParameterAnalyzer, NoIconNameGivesAnEmptyIconAndNoParameterGivesNothing)
{
    SimpleParameter plain ("plain", 0.0, 1.0, 0.0);
    ParameterAnalyzer analyzer (&plain);
    EXPECT_EQ (analyzer.getIcon().getIcon(), "start");

    ParameterAnalyzer empty (nullptr);
    empty.setSize (400, 18);
    EXPECT_EQ (empty.getSlider(), nullptr);
    EXPECT_EQ (empty.getIcon().getIcon(), "star");
    EXPECT_TRUE (empty.getNameLabel().getText().isEmpty());
    EXPECT_TRUE (empty.getIcon().getBounds().isEmpty());
}

TEST (ParameterAnalyzer, ItsSliderEditsTheParameterUnderTheTreesLockAndHistory)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    test::EditorStandIn editor;
    ParameterAnalyzer analyzer (&gain);
    // Placing the analyzer in the editor lets its slider's edit reach editor.history. The 5-pixel
    // upward drag raises gain and records one step named after the parameter.
    editor.addAndMakeVisible (analyzer);
    analyzer.setBounds (0, 0, 400, 18);

    test::Mouse mouse (*analyzer.getSlider());
    mouse.down ({ 45.0f, 9.0f });
    mouse.dragTo ({ 45.0f, 4.0f });
    mouse.up ({ 45.0f, 4.0f });

    EXPECT_GT (gain.getValue(), 2.0);
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("gain"));
}

//==============================================================================
TEST (ParameterPopup, AsWideAsTheWiderTextPlusTenAndTwoRowsHigh)
{
    struct Case
    {
        const char* name;
        double value;
    };

    // A short name with a long value, then a long name with a short value, so each text in turn
    // sets the width.
    for (auto c : { Case { "x", 123456.78 }, Case { "a rather long display name", 1.0 } })
    {
        SimpleParameter p (c.name, 0.0, 1.0e6, c.value);
        ParameterPopup popup (&p, nullptr);

        const juce::Font font;
        // The same default font measures both texts. The wider one plus 10, cast to int, is the
        // expected width, with one pixel allowed for rounding.
        const float widest = juce::jmax (font.getStringWidthFloat (c.name), font.getStringWidthFloat (p.getText()));
        EXPECT_NEAR (popup.getWidth(), (int) (widest + 10.0f), 1) << c.name;
        // Two rows of 18, with the title on top and the slider below, both as wide as the pop-up.
        EXPECT_EQ (popup.getHeight(), 36) << c.name;

        EXPECT_EQ (popup.getTitle().getBounds(), Box (0, 0, popup.getWidth(), 18));
        EXPECT_EQ (popup.getSlider().getBounds(), Box (0, 18, popup.getWidth(), 18));
        EXPECT_EQ (popup.getTitle().getText(), c.name);
        EXPECT_FALSE (popup.getSlider().hasIcon());
    }

    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    ParameterPopup popup (&gain, nullptr);
    test::paintToPng (popup, "parameter-popup");
}

TEST (ParameterPopup, ShowingAgainKeepsItAnotherParameterReplacesIt)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    SimpleParameter pan ("pan", -1.0, 1.0, 0.0);
    test::EditorStandIn editor;
    ParameterSlider opener (1, &gain, {}, false);
    editor.addAndMakeVisible (opener);
    editor.addToDesktop (0);
    opener.setBounds (10, 10, 100, 18);

    ParameterPopup::show (&gain, &opener, false);
    auto* first = dynamic_cast<ParameterPopup*> (CompPopup::getInstance()->getContent());
    ASSERT_NE (first, nullptr);
    // A SafePointer watches the first pop-up so its deletion can be seen later.
    juce::Component::SafePointer<juce::Component> firstAlive (first);

    // Showing the same parameter again keeps that pop-up, and passing true opens the slider's text
    // editor on it.
    ParameterPopup::show (&gain, &opener, true);
    EXPECT_EQ (CompPopup::getInstance()->getContent(), first);
    EXPECT_NE (first->getSlider().getCurrentTextEditor(), nullptr);

    // Another parameter replaces the content with a new pop-up and deletes the first one, which
    // the SafePointer then reports as null.
    ParameterPopup::show (&pan, &opener, false);
    auto* second = dynamic_cast<ParameterPopup*> (CompPopup::getInstance()->getContent());
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getSlider().getParameter(), &pan);
    EXPECT_EQ (firstAlive.getComponent(), nullptr);

    // The pop-up lies outside the editor's tree and still edits under its lock and history.
    EXPECT_EQ (&second->getLock(), &editor.lock);
    EXPECT_EQ (second->getHistory(), &editor.history);
    test::Mouse mouse (second->getSlider());
    mouse.down ({ 10.0f, 9.0f });
    mouse.dragTo ({ 10.0f, 0.0f });
    mouse.up ({ 10.0f, 0.0f });
    EXPECT_GT (pan.getValue(), 0.0);
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("pan"));

    // Clears the shared pop-up and takes the editor off the desktop so later tests start without
    // them.
    CompPopup::getInstance()->deleteAllChildren();
    CompPopup::hideAfter (0);
    editor.removeFromDesktop();
}

TEST (ParameterPopup, DraggingTheTitleMovesTheWindowThatHoldsIt)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    juce::Component window;
    window.setBounds (100, 100, 200, 100);
    ParameterPopup popup (&gain, nullptr);
    window.addAndMakeVisible (popup);

    test::Mouse mouse (popup.getTitle());
    // downAt is the press point the drag is measured from. Moving from (5, 5) to (25, 15) shifts
    // the holding window by (20, 10), from (100, 100) to (120, 110).
    mouse.downAt = { 5.0f, 5.0f };
    popup.mouseDown (mouse.event ({ 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    popup.mouseDrag (mouse.event ({ 25.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (window.getPosition(), juce::Point<int> (120, 110));

    // Dragging the slider does not move the window.
    test::Mouse onSlider (popup.getSlider());
    // The same drag, made with the slider as its source, leaves the window where it is.
    popup.mouseDrag (onSlider.event ({ 25.0f, 15.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_EQ (window.getPosition(), juce::Point<int> (120, 110));
}

TEST (ParameterPopup, WithoutItsOpenerItFallsBackToTheDefaults)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    auto opener = std::make_unique<juce::Component>();
    test::EditorStandIn editor;
    editor.addAndMakeVisible (*opener);
    ParameterPopup popup (&gain, opener.get());
    // The pop-up takes its lock from the editor that holds its opener.
    EXPECT_EQ (&popup.getLock(), &editor.lock);

    // Once the opener is destroyed, the pop-up falls back to the default lock and to no history.
    opener.reset();
    EXPECT_EQ (&popup.getLock(), &LockSource::getDefaultLock());
    EXPECT_EQ (popup.getHistory(), nullptr);
}

//==============================================================================
TEST (ParameterPropertyComp, NamesItsUndoAfterTheDisplayNameItWasBuiltWith)
{
    SimpleParameter gain ("gain", 0.0, 10.0, 2.0);
    gain.setDisplayName ("input gain");
    test::EditorStandIn editor;
    ParameterPropertyComp row (&gain);
    editor.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, row.getPreferredHeight());
    // The display name changes after the row is built, yet the row's name and its undo step keep
    // input gain.
    gain.setDisplayName ("renamed");

    EXPECT_EQ (row.getName(), "input gain");
    EXPECT_EQ (row.getPreferredHeight(), 20);
    EXPECT_EQ (row.getSlider().getFaceText(), "2.00");
    EXPECT_FALSE (row.getSlider().getBounds().isEmpty());

    test::Mouse mouse (row.getSlider());
    mouse.down ({ 10.0f, 9.0f });
    mouse.dragTo ({ 10.0f, 0.0f });
    mouse.up ({ 10.0f, 0.0f });
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("input gain"));

    row.setBounds (0, 0, 300, 20);
    test::paintToPng (row, "parameter-property-row");
}
} // namespace
} // namespace vesk
