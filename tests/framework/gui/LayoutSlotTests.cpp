/*
 * Exercises the slot system: an Editor registers its content component as slot "product" with a
 * LayoutStore, Sources make overlays for named slots and toggle them from a view inside the
 * editor, and the editor shows modal panels on a backdrop. The store outlives editors in the
 * fixture, so it keeps overlays and the modal component while an editor is destroyed and rebuilt,
 * and placeAllOverlays puts them back. Closing a modal component deletes it and hides the backdrop
 * only after later messages, so several tests pump the message loop before checking.
 */
#include "framework/gui/FrubelLook.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutSlotSource.h"
#include "framework/gui/LayoutStore.h"
#include "framework/gui/OverLayComponent.h"
#include "framework/gui/PositionBroadcaster.h"
#include "tests/framework/objects/ChangeCounter.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using test::pumpPending;
using test::pumpUntil;

//==============================================================================
TEST (PositionBroadcaster, ReadsTheTextFormAndAlwaysAnnounces)
{
    constexpr int maxInt = std::numeric_limits<int>::max(), minInt = std::numeric_limits<int>::min();

    struct Case
    {
        const char* text;
        juce::Rectangle<int> expected;
    };

    // Counts change messages; flush returns the count since the last flush.
    PositionBroadcaster position;
    test::ChangeCounter changes (position);

    // Pieces are split on spaces, commas, semicolons and tabs; a non-number such as "x" reads as
    // 0, a leading sign is accepted, and values beyond int are clamped, so 99999999999 becomes the
    // int maximum.
    for (auto c : { Case { "10 20 300 400", { 10, 20, 300, 400 } },
                    Case { "10,20;300\t400", { 10, 20, 300, 400 } },
                    Case { "10 20 300 400", { 10, 20, 300, 400 } },       // unchanged: still announced
                    Case { "10, 20, 300, 400", { 10, 0, 20, 0 } },        // ", " makes an empty piece
                    Case { "", { 0, 0, 0, 0 } },
                    Case { "  -5 +7 x 3\r\n9", { -5, 7, 0, 3 } },
                    Case { "99999999999 -99999999999 -2147483648 1", { maxInt, minInt, minInt, 1 } } })
    {
        position.setFromString (c.text);

        EXPECT_EQ (static_cast<const juce::Rectangle<int>&> (position), c.expected) << c.text;
        EXPECT_EQ (changes.flush(), 1) << c.text;
    }
}

//==============================================================================
struct Editor : juce::Component, LayoutSlotProvider
{
    // The provider is given the store and this component; at 500x400, resized puts the content at
    // 0,20,500,380, and that area is registered as slot "product".
    explicit Editor (LayoutStore& store) : LayoutSlotProvider (&store, this)
    {
        addAndMakeVisible (content);
        setVisible (true);
        setSize (500, 400);
        addSlot (&content, "product");
    }

    // Content fills all but a 20-pixel strip at the top; overlays and in-slot modals follow these
    // bounds.
    void resized() override { content.setBounds (0, 20, getWidth(), getHeight() - 20); }

    juce::Component content;
};

// Counts createSlotComponent calls in made and returns null when giveContent is false, so tests
// see how often content was asked for and what happens without it.
struct Source : LayoutSlotSource
{
    Source (juce::String n, juce::String slot) : name (std::move (n)), slotName (std::move (slot)) {}

    juce::String getName() const override { return name; }
    juce::StringArray getSlotNames() const override { return { slotName }; }

    juce::Component* createSlotComponent() override
    {
        ++made;
        return giveContent ? new juce::Component ("content of " + name) : nullptr;
    }

    juce::String name, slotName;
    bool giveContent = true;
    int made = 0;
};

// The store is declared before the editor, so it is built first and destroyed last; button sits
// inside the editor's content, so a source toggled from it finds the editor as its provider.
struct LayoutSlots : ::testing::Test
{
    LayoutStore store;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (store);
    juce::Component button; // the view a source is toggled from

    LayoutSlots() { editor->content.addAndMakeVisible (button); }
};

TEST_F (LayoutSlots, ToggleShowsThenHidesOneOverlayMadeOnce)
{
    Source source ("Filter", "product");

    source.toggleSlot (&button);
    auto* overlay = source.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getParentComponent(), editor.get());
    EXPECT_EQ (overlay->getBounds(), editor->content.getBounds());
    EXPECT_EQ (store.getOverlay ("product"), overlay);
    EXPECT_EQ (overlay->getTitleLabel().getText(), "Filter");
    // With a rowHeight of 18 the content is 0,18,500,362: a title row on top, a square close
    // button at its right end.
    EXPECT_EQ (overlay->getContent()->getBounds(), juce::Rectangle<int> (0, rowHeight, 500, 380 - rowHeight));
    EXPECT_EQ (overlay->getCloseButton().getBounds(), juce::Rectangle<int> (500 - rowHeight, 0, rowHeight, rowHeight));

    source.toggleSlot (&button);
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_EQ (store.getOverlay ("product"), overlay) << "a hidden overlay stays registered";

    source.toggleSlot (&button);
    EXPECT_TRUE (overlay->isVisible());
    // Three toggles, one overlay: the content was asked for only once.
    EXPECT_EQ (source.made, 1);

    // The close button only hides.
    overlay->getCloseButton().triggerClick();
    // The click's effect is checked by pumping messages until the overlay is hidden.
    EXPECT_TRUE (pumpUntil ([&] { return ! overlay->isVisible(); }));
    EXPECT_EQ (store.getOverlay ("product"), overlay);
}

// Showing B in the same slot hides A; after hideSlot, resizing the editor brings back only B, the
// last one shown, at the new content bounds.
TEST_F (LayoutSlots, OneSlotShowsTheLastOverlayAndAResizeBringsOnlyItBack)
{
    Source a ("A", "product"), b ("B", "product");

    a.toggleSlot (&button);
    b.toggleSlot (&button);
    EXPECT_FALSE (a.getOverlay()->isVisible());
    EXPECT_TRUE (b.getOverlay()->isVisible());

    b.hideSlot();
    editor->setSize (600, 450);

    EXPECT_TRUE (b.getOverlay()->isVisible());
    EXPECT_FALSE (a.getOverlay()->isVisible());
    EXPECT_EQ (b.getOverlay()->getBounds(), juce::Rectangle<int> (0, 20, 600, 430)) << "follows its placeholder";
}

// A slot the editor lacks still gets a registered overlay with no parent; without content each
// toggle asks again and keeps nothing; a view outside any editor finds no provider and asks for no
// content.
TEST_F (LayoutSlots, SourcesWithoutSlotProviderOrContent)
{
    Source elsewhere ("Wave", "waveView");
    elsewhere.toggleSlot (&button);
    ASSERT_NE (elsewhere.getOverlay(), nullptr);
    EXPECT_EQ (store.getOverlay ("waveView"), elsewhere.getOverlay());
    EXPECT_EQ (elsewhere.getOverlay()->getParentComponent(), nullptr);

    Source empty ("Empty", "product");
    empty.giveContent = false;
    empty.toggleSlot (&button);
    empty.toggleSlot (&button);
    EXPECT_EQ (empty.getOverlay(), nullptr);
    EXPECT_EQ (empty.made, 2);

    juce::Component outside;
    Source lost ("Lost", "product");
    lost.toggleSlot (&outside);
    EXPECT_EQ (lost.getProvider(), nullptr);
    EXPECT_EQ (lost.made, 0);

    // A source deleted with its overlay leaves nothing behind in the store.
    {
        Source shortLived ("Short", "product");
        shortLived.toggleSlot (&button);
    }
    EXPECT_EQ (store.getOverlay ("product"), nullptr);
    // The resize must not reach the overlay the deleted source took with it.
    editor->setSize (300, 300);
}

//==============================================================================
struct Panel : juce::Component
{
    explicit Panel (int w = 0, int h = 0) { setSize (w, h); }
};

TEST_F (LayoutSlots, ShowModalWorksAsAToggleForItsOwner)
{
    int owner = 0, otherOwner = 0;
    auto* panel = new Panel (100, 50);
    juce::Component::SafePointer<Panel> watch (panel);

    editor->showModal (panel, &owner, {}, {});
    EXPECT_EQ (store.getModalComponent(), panel);
    EXPECT_EQ (editor->getModalOwner(), &owner);
    EXPECT_EQ (panel->getParentComponent(), &editor->getBackdrop());
    EXPECT_TRUE (editor->getBackdrop().isVisible());
    // Centred in the 500x400 backdrop: (500 - 100) / 2 = 200 and (400 - 50) / 2 = 175.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (200, 175, 100, 50)) << "centred at its own size";

    // A click beside the panel lands on the backdrop, which does nothing with it.
    EXPECT_EQ (editor->getComponentAt (10, 10), &editor->getBackdrop());

    // The same owner closes, whatever it passes; the component passed along stays its own.
    Panel notTaken (10, 10);
    editor->showModal (&notTaken, &owner, {}, {});
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_EQ (editor->getModalOwner(), nullptr);
    EXPECT_EQ (notTaken.getParentComponent(), nullptr);
    // notTaken is never adopted; the panel shown before is deleted, and the backdrop hidden, only
    // after pumped messages.
    EXPECT_TRUE (pumpUntil ([&] { return watch == nullptr && ! editor->getBackdrop().isVisible(); }));

    // A null component closes whatever is shown, whoever opened it.
    editor->showModal (new Panel(), &owner, {}, {});
    editor->showModal (nullptr, &otherOwner, {}, {});
    EXPECT_EQ (store.getModalComponent(), nullptr);

    // Another owner with a component replaces the shown one.
    editor->showModal (new Panel(), &owner, {}, {});
    auto* replacement = new Panel();
    editor->showModal (replacement, &otherOwner, {}, {});
    EXPECT_EQ (store.getModalComponent(), replacement);
    EXPECT_EQ (editor->getModalOwner(), &otherOwner);
    // A panel of zero size is stretched to the whole backdrop.
    EXPECT_EQ (replacement->getBounds(), editor->getBackdrop().getLocalBounds()) << "no size: fills the backdrop";
    pumpPending();
}

// Non-zero insets override the panel's own size: inset 10 on the 500x400 backdrop gives
// 10,10,480,380; insets summing to zero leave the 100x50 panel centred.
TEST_F (LayoutSlots, InsetsPlaceTheModalComponent)
{
    struct Case
    {
        juce::BorderSize<int> insets;
        juce::Rectangle<int> expected;
    };

    for (auto c : { Case { juce::BorderSize<int> (10), { 10, 10, 480, 380 } },
                    Case { { 5, -5, 0, 0 }, { 200, 175, 100, 50 } },  // adds up to zero: no insets
                    Case { juce::BorderSize<int> (0), { 200, 175, 100, 50 } } })
    {
        int owner = 0;
        auto* panel = new Panel (100, 50);
        editor->showModal (panel, &owner, {}, c.insets);
        EXPECT_EQ (panel->getBounds(), c.expected);
        editor->showModal (nullptr, &owner, {}, {});
    }
    pumpPending();
}

TEST_F (LayoutSlots, ModalInSlotFollowsTheSlotAndIgnoresUnknownSlots)
{
    int owner = 0;
    auto* panel = new Panel();
    editor->showModalInSlot (panel, &owner, "product", juce::BorderSize<int> (10));
    EXPECT_EQ (store.getModalSlotName(), "product");
    EXPECT_EQ (editor->getBackdrop().getBounds(), editor->content.getBounds());
    // The backdrop takes the slot's bounds, 0,20,500,380, and insets of 10 place the panel at
    // 10,10,480,360 within it.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (10, 10, 480, 360));

    Panel stranger;
    // An unknown slot is ignored: the panel already shown stays, and stranger is not adopted.
    editor->showModalInSlot (&stranger, &owner, "nowhere", {});
    EXPECT_EQ (store.getModalComponent(), panel);
    EXPECT_EQ (stranger.getParentComponent(), nullptr);

    editor->setSize (600, 500);
    EXPECT_EQ (editor->getBackdrop().getBounds(), juce::Rectangle<int> (0, 20, 600, 480));
    // At 600x500 the content is 600x480, so the panel grows to 580x460.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (10, 10, 580, 460));
}

TEST_F (LayoutSlots, ModalComponentDeletedElsewhereIsForgotten)
{
    int owner = 0;
    auto* panel = new Panel (100, 50);
    editor->showModal (panel, &owner, {}, {});

    // Deleting the panel outside the store must clear it from the store and hide the backdrop
    // without waiting for a message.
    delete panel;
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_FALSE (editor->getBackdrop().isVisible()) << "hidden at once, without a fade";

    // Closing afterwards, and the store going away, delete nothing twice.
    editor->showModal (nullptr, &owner, {}, {});
    pumpPending();
}

TEST_F (LayoutSlots, ComponentMayCloseItselfFromItsOwnCallback)
{
    struct SelfClosing : Panel
    {
        explicit SelfClosing (Editor& e) : Panel (50, 50), editor (e) {}

        void close()
        {
            // The panel passes itself as owner, so this call closes it; its deletion waits for a
            // later message, so the line after it still touches live members.
            editor.showModal (nullptr, this, {}, {});
            closedCount++; // still alive here: deletion waits for the next message
        }

        Editor& editor;
        int closedCount = 0;
    };

    auto* panel = new SelfClosing (*editor);
    juce::Component::SafePointer<juce::Component> watch (panel);
    editor->showModal (panel, panel, {}, {});

    panel->close();
    EXPECT_NE (watch, nullptr);
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return watch == nullptr; }));
}

TEST_F (LayoutSlots, ANewEditorShowsWhatTheStoreKept)
{
    Source source ("Filter", "product");
    source.toggleSlot (&button);

    int owner = 0;
    auto* panel = new Panel();
    editor->showModalInSlot (panel, &owner, "product", juce::BorderSize<int> (10));

    // Destroying the editor detaches the panel without deleting it; the store still holds it.
    editor.reset();
    EXPECT_EQ (store.getModalComponent(), panel);
    EXPECT_EQ (panel->getParentComponent(), nullptr);

    editor = std::make_unique<Editor> (store);
    // A new editor on the same store gets back the modal panel, the backdrop and the source's
    // overlay, and becomes the source's provider.
    editor->placeAllOverlays();

    EXPECT_EQ (panel->getParentComponent(), &editor->getBackdrop());
    EXPECT_TRUE (editor->getBackdrop().isVisible());
    EXPECT_EQ (source.getOverlay()->getParentComponent(), editor.get());
    EXPECT_EQ (source.getProvider(), editor.get());

    editor->setSize (520, 420);
    EXPECT_EQ (editor->getBackdrop().getBounds(), editor->content.getBounds());
    EXPECT_TRUE (source.getOverlay()->isVisible());
}

} // namespace
} // namespace vesk
