#include "dsp/MultiFXChain.h"
#include "dsp/TestChainElements.h"
#include "dsp/views/MultiFXChainElemtGUI.h"
#include "dsp/views/MultiFXEditor.h"
#include "dsp/views/MultiFXGUI.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "framework/gui/OverLayComponent.h"
#include "parameters/ModulationConnection.h"
#include "parameters/views/ParameterSlider.h"
#include "tests/parameters/views/ViewFixtures.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using test::ParameterElement;
using Rect = juce::Rectangle<int>;

// Collects each slider's bounds in index order; it works for any view offering getNumSliders and
// getSlider.
template <typename View>
std::vector<Rect> sliderBounds (const View& view)
{
    std::vector<Rect> bounds;
    for (int i = 0; i < view.getNumSliders(); ++i)
        bounds.push_back (view.getSlider (i)->getBounds());
    return bounds;
}

//==============================================================================
TEST (EffectChainEditor, LaysItsSlidersOutInASquareGrid)
{
    struct Case { int n, w, h; std::vector<Rect> expected; };
    // The cases show fewer than three sliders taking side min(h, w / n): two sliders in 100 x 150
    // get 50. A zero size leaves every slider with empty bounds.
    const Case cases[] = {
        // Side min(150 / 3, 300 / 3) = 50: six cells fill the width, the rest wrap.
        { 9, 300, 150, { { 0, 0, 50, 50 }, { 50, 0, 50, 50 }, { 100, 0, 50, 50 }, { 150, 0, 50, 50 },
                         { 200, 0, 50, 50 }, { 250, 0, 50, 50 }, { 0, 50, 50, 50 }, { 50, 50, 50, 50 },
                         { 100, 50, 50, 50 } } },
        // Fewer than three parameters share one row.
        { 1, 300, 150, { { 0, 0, 150, 150 } } },
        { 2, 300, 150, { { 0, 0, 150, 150 }, { 150, 0, 150, 150 } } },
        { 2, 100, 150, { { 0, 0, 50, 50 }, { 50, 0, 50, 50 } } },
        { 3, 300, 150, { { 0, 0, 50, 50 }, { 50, 0, 50, 50 }, { 100, 0, 50, 50 } } },
        { 0, 300, 150, {} },
        { 9, 0, 0, std::vector<Rect> (9, Rect()) },
    };

    for (const auto& c : cases)
    {
        // Each case builds a fresh element and editor.
        ParameterElement element (c.n);
        MultiFXEditor editor (&element);
        editor.setSize (c.w, c.h);
        EXPECT_EQ (sliderBounds (editor), c.expected) << c.n << " in " << c.w << " x " << c.h;
    }
}

TEST (EffectChainEditor, ShowsEveryParameterAndRebuildsOnTheElementsChange)
{
    ParameterElement element (7);
    std::unique_ptr<juce::Component> made (element.createEditor());
    auto* editor = dynamic_cast<MultiFXEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (300, 150);
    ASSERT_EQ (editor->getNumSliders(), 7);
    // The slider is bound to the element's own parameter object.
    EXPECT_EQ (editor->getSlider (6)->getParameter(), element.getParameters()[6]);

    element.addParameters (2);
    // Delivers the change message now, so the editor has rebuilt before the checks.
    element.dispatchPendingMessages();
    EXPECT_EQ (editor->getNumSliders(), 9);
    // With six 50-pixel cells per row, index 8 falls in row 1, column 2, at (100, 50).
    EXPECT_EQ (editor->getSlider (8)->getBounds(), Rect (100, 50, 50, 50));

    test::paintToPng (*editor, "effect-chain-editor");
}

//==============================================================================
TEST (EffectChainParameterRow, ShowsTheFirstFiveParametersAndAMoreButtonForTheRest)
{
    struct Case { int n; bool horizontal; bool button; std::vector<Rect> sliders; Rect buttonBounds; };
    const Case cases[] = {
        { 6, true, true, { { 0, 0, 50, 21 }, { 50, 0, 50, 21 }, { 100, 0, 50, 21 }, { 150, 0, 50, 21 }, { 200, 0, 50, 21 } }, { 250, 0, 50, 21 } },
        { 5, true, false, { { 0, 0, 60, 21 }, { 60, 0, 60, 21 }, { 120, 0, 60, 21 }, { 180, 0, 60, 21 }, { 240, 0, 60, 21 } }, {} },
        { 1, true, false, { { 0, 0, 300, 21 } }, {} },
        { 0, true, false, {}, {} },
        // A column leaves the top row free and places no button.
        { 7, false, true, { { 0, 18, 300, 18 }, { 0, 36, 300, 18 }, { 0, 54, 300, 18 }, { 0, 72, 300, 18 }, { 0, 90, 300, 18 } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.n) + (c.horizontal ? " in a row" : " in a column"));
        ParameterElement element (c.n);
        MultiFXGUI row (&element, c.horizontal);
        row.setSize (300, 21);
        EXPECT_EQ (sliderBounds (row), c.sliders);
        EXPECT_EQ (row.getMoreButton().isVisible(), c.button);
        EXPECT_EQ (row.getMoreButton().getBounds(), c.buttonBounds);
    }
}

TEST (EffectChainParameterRow, TheElementMakesItAsAHorizontalRowAndDeletesTheOldOne)
{
    ParameterElement element (6);
    std::unique_ptr<juce::Component> first (element.createParameterRow (nullptr));
    ASSERT_NE (dynamic_cast<MultiFXGUI*> (first.get()), nullptr);
    EXPECT_EQ (first->getHeight(), 21);

    // Released from the unique_ptr so it is deleted only once; the SafePointer turns null when the
    // element deletes the old row.
    juce::Component::SafePointer<juce::Component> old (first.release());
    std::unique_ptr<juce::Component> second (element.createParameterRow (old.getComponent()));
    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (second->getHeight(), 21);

    second->setSize (300, 21);
    test::paintToPng (*second, "effect-chain-parameter-row");
}

// An editor with a "waveView" slot over its content.
struct SlotEditor : juce::Component, LayoutSlotProvider
{
    // The content fills the editor and is registered as the "waveView" slot.
    explicit SlotEditor (LayoutStore& store) : LayoutSlotProvider (&store, this)
    {
        addAndMakeVisible (content);
        setVisible (true);
        setSize (400, 300);
        addSlot (&content, "waveView");
    }

    void resized() override { content.setBounds (getLocalBounds()); }

    juce::Component content;
};

TEST (EffectChainParameterRow, TheMoreButtonTogglesTheElementsEditorInItsSlot)
{
    LayoutStore store;
    SlotEditor editor (store);
    ParameterElement element (6);
    auto row = std::make_unique<MultiFXGUI> (&element, true);
    row->setSize (300, 21);
    // The row sits inside the slot's content component.
    editor.content.addAndMakeVisible (*row);

    row->getMoreButton().triggerClick();
    // The overlay appears asynchronously, so the loop is pumped until it is visible.
    test::pumpUntil ([&] { return element.getOverlay() != nullptr && element.getOverlay()->isVisible(); });
    auto* overlay = element.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_NE (dynamic_cast<MultiFXEditor*> (overlay->getContent()), nullptr);

    row->getMoreButton().triggerClick();
    test::pumpUntil ([&] { return ! overlay->isVisible(); });
    EXPECT_FALSE (overlay->isVisible());

    // Shown again, then the row goes: the slot goes with it.
    row->getMoreButton().triggerClick();
    test::pumpUntil ([&] { return overlay->isVisible(); });
    // Destroying the row hides the overlay at once, with no pumping.
    row.reset();
    EXPECT_FALSE (overlay->isVisible());
}

//==============================================================================
// A connection whose editor is a plain component of a chosen height.
struct SizedConnection : ModulationConnection
{
    // Built with no source or target; only createEditor is used here.
    explicit SizedConnection (int h) : ModulationConnection (nullptr, nullptr, 0), editorHeight (h) {}
    juce::Component* createEditor() override
    {
        auto* editor = new juce::Component();
        editor->setSize (10, editorHeight);
        return editor;
    }
    int editorHeight;
};

// An element whose first parameter is a modulation target the test can give connections.
struct ModulatedElement : ParameterElement
{
    explicit ModulatedElement (const juce::String& name) : ParameterElement (3, name)
    {
        modulationTargets.add (parameters.getParameter (0));
    }

    // The connections are test-local objects, so the parameter drops its pointers to them before
    // it goes.
    ~ModulatedElement() override { parameters.getParameter (0)->appliedConnections.clear(); }

    void setConnections (juce::Array<ModulationConnection*> connections)
    {
        // Sends the change and delivers it at once, so the row has resized when this returns.
        parameters.getParameter (0)->appliedConnections = connections;
        sendChangeMessage();
        dispatchPendingMessages();
    }
};

struct ChainRows : ::testing::Test
{
    ChainRows()
    {
        for (auto* name : { "a", "b", "c" })
        {
            auto* e = new ModulatedElement (name);
            // Appends each element at the end of the chain.
            e->moveToList (&chain, -1, false, nullptr);
            elements.add (e);
            auto* row = rows.add (dynamic_cast<MultiFXChainElemtGUI*> (e->createComponent()));
            row->setSize (300, row->getHeight());
            editor.addAndMakeVisible (row);
        }
    }

    ~ChainRows() override
    {
        // The rows go first, while their elements and chain still exist.
        rows.clear();
        editor.history.clear();
    }

    juce::StringArray order() const
    {
        juce::StringArray names;
        for (int i = 0; i < chain.size(); ++i)
            names.add (chain.getAudioItem (i)->getName());
        return names;
    }

    test::EditorStandIn editor;
    // Declared after editor so that the history it records into already exists.
    MultiFXChain chain { &editor.history };
    juce::Array<ModulatedElement*> elements;
    juce::OwnedArray<MultiFXChainElemtGUI> rows;
};

TEST_F (ChainRows, TopAndBottomMoveTheElementOnePlaceWrappingAtTheEnds)
{
    struct Case { int element; bool top; juce::StringArray after; };
    // Every case starts from a, b, c, because each iteration undoes its move.
    const Case cases[] = {
        { 2, false, { "c", "a", "b" } }, // bottom on the last: to the front
        { 2, true, { "a", "c", "b" } },
        { 0, true, { "b", "c", "a" } },  // top on the first: to the end
        { 1, false, { "a", "c", "b" } },
    };

    for (const auto& c : cases)
    {
        const auto before = order();
        auto& row = *rows[c.element];
        (c.top ? row.getTopButton() : row.getBottomButton()).triggerClick();
        // The move lands asynchronously.
        test::pumpUntil ([&] { return order() != before; });

        SCOPED_TRACE (elements[c.element]->getName() + (c.top ? " top" : " bottom"));
        EXPECT_EQ (order(), c.after);
        EXPECT_EQ (editor.history.getUndoDescription(), "move fx");
        ASSERT_TRUE (editor.history.undo());
        EXPECT_EQ (order(), before);
        // Redo then undo checks both directions and restores a, b, c for the next case.
        ASSERT_TRUE (editor.history.redo());
        ASSERT_TRUE (editor.history.undo());
    }
}

TEST_F (ChainRows, AnElementOutsideAChainDoesNotMove)
{
    ModulatedElement loose ("loose");
    MultiFXChainElemtGUI row (&loose);
    // Without a chain, neither button may move the element or record an undo step.
    row.getBottomButton().triggerClick();
    row.getTopButton().triggerClick();
    test::pumpPending();
    EXPECT_EQ (loose.getList(), nullptr);
    EXPECT_FALSE (editor.history.canUndo());
}

TEST_F (ChainRows, TheRowGrowsWithItsModulationList)
{
    auto& row = *rows[0];
    const int start = row.getHeight();
    EXPECT_EQ (start, 21) << "the parameter row alone";

    SizedConnection connection (20);
    elements[0]->setConnections ({ &connection });
    EXPECT_EQ (row.getModulationList().getHeight(), 20);
    EXPECT_EQ (row.getHeight(), start + 20);
    // The list is inset 8 pixels on each side, 300 - 16 = 284, and sits under the 21-pixel
    // parameter row.
    EXPECT_EQ (row.getModulationList().getBounds(), Rect (8, 21, 284, 20));

    elements[0]->setConnections ({});
    EXPECT_EQ (row.getHeight(), start);
}

TEST_F (ChainRows, LaysItsChildrenOutAroundTheParameterRow)
{
    auto& row = *rows[0];
    ASSERT_NE (row.getRowView(), nullptr);
    EXPECT_EQ (row.getMuteButton().getBounds(), Rect (0, 0, 21, 21));
    EXPECT_EQ (row.getNameLabel().getBounds(), Rect (21, 0, 60, 21));
    EXPECT_EQ (row.getSoloButton().getBounds(), Rect (81, 0, 21, 21));
    EXPECT_EQ (row.getIconButton().getBounds(), Rect (102, 0, 21, 21));
    EXPECT_EQ (row.getMenuButton().getBounds(), Rect (123, 0, 21, 21));
    // Five fixed parts take 4 * 21 + 60 = 144 pixels, and the top/bottom and delete columns take
    // 42, so the row view gets 300 - 144 - 42 = 114.
    EXPECT_EQ (row.getRowView()->getBounds(), Rect (144, 0, 114, 21));
    EXPECT_EQ (row.getTopButton().getBounds(), Rect (258, 0, 21, 10));
    // The 21-pixel height splits into 10 for top and 11 for bottom.
    EXPECT_EQ (row.getBottomButton().getBounds(), Rect (258, 10, 21, 11));
    EXPECT_EQ (row.getDeleteButton().getBounds(), Rect (279, 0, 21, 21));
    EXPECT_EQ (row.getMuteButton().getIcon(), elements[0]->getDefaultTag());

    // The whole row lies under the half-transparent highlight.
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    const auto underLabel = image.getPixelAt (row.getNameLabel().getX() + 2, 2);
    // Two pixels into the label, blue must exceed red by over 20.
    EXPECT_GT (underLabel.getBlue(), underLabel.getRed() + 20) << underLabel.toDisplayString (true);

    SizedConnection connection (12);
    // Adds a connection so the painted PNG includes the modulation list.
    elements[0]->setConnections ({ &connection });
    test::paintToPng (row, "effect-chain-row");
    elements[0]->setConnections ({});
}

TEST_F (ChainRows, DeleteTakesTheElementOutOfItsChainInOneStep)
{
    rows[1]->getDeleteButton().triggerClick();
    test::pumpUntil ([&] { return chain.size() == 2; });
    EXPECT_EQ (order(), juce::StringArray ("a", "c"));
    // A single undo restores b to its place, so the deletion was one step.
    ASSERT_TRUE (editor.history.undo());
    EXPECT_EQ (order(), juce::StringArray ("a", "b", "c"));
}

//==============================================================================
TEST (MultiFXChainElement, OffersRowsForMonoThenDry)
{
    ParameterElement element (2);
    // The property rows bind the mono and dry parameters in that order, not p1 or p2.
    EXPECT_EQ (test::rowParameters (element.getPropertyComponents()),
               (std::vector<Parameter*> { &element.getMonoParameter(), &element.getDryParameter() }));

    std::unique_ptr<juce::Component> row (element.createComponent());
    EXPECT_NE (dynamic_cast<MultiFXChainElemtGUI*> (row.get()), nullptr);
}
} // namespace
} // namespace vesk
