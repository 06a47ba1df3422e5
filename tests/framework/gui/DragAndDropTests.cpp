/*
 * Tests the drag payload, the editor window's drag container and the drop targets built on them. A
 * payload comes from beginNewPayload, collects plain objects, tagged items and files, and answers
 * tag lookups, draws the drag image, and drops objects that are deleted while it holds them. Drop
 * targets register with the outermost container among their ancestors and forget it when they are
 * moved out or when either side is deleted. Starting a drag marks the targets that want the
 * payload, and the container's watch clears those marks after the drag ends. The last test runs a
 * real mouse drag through a window's peer.
 */
#include "framework/gui/AudioDragAndDropContainer.h"
#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/HistorySource.h"
#include "framework/objects/TaggedItemBase.h"
#include "framework/objects/VeskHistory.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

using Payload = MarduneTreeItemDragAndDropComponent;

// Counts dropFinished calls, so tests can tell which tag the payload told the drag was over.
struct Tag : SimpleTaggedItem
{
    using SimpleTaggedItem::SimpleTaggedItem;
    void dropFinished() override { ++finished; }
    int finished = 0;
};

// A draggable object that is not a tagged item. Its icon fills a cell of the drag image, and its
// icon name is also used as a lookup type to show that it never matches a tag.
struct Plain : DraggableObject
{
    juce::String getIconName() const override { return "star"; }
};

// An editor window: the drag container, with its history.
struct Window : juce::Component, AudioDragAndDropContainer, HistorySource
{
    Window() { setSize (300, 200); }
    // The history a drag started inside this window carries; the last test expects the drop to
    // deliver this very object.
    VeskHistory* getHistory() override { return &history; }
    VeskHistory history;
};

// A view taking drops of "preset" tags.
struct DropView : juce::Component, MarduneDragAndDropTarget, TaggedItemHandler
{
    // The view hands itself to the target base as the component whose place in the tree decides
    // its container.
    DropView() : MarduneDragAndDropTarget (this) { setSize (100, 50); }

    // Compares the type ignoring case, so tags typed "Preset" count as well.
    bool isInterestedInTag (TaggedItemBase* tag) override { return tag->getTagType().equalsIgnoreCase ("preset"); }
    void handleTag (TaggedItemBase*) override {}

    // Records each drop's position, files and history so that the tests can check what arrived.
    void itemDropped (int x, int y, Payload* payload) override
    {
        drops.add ({ x, y });
        files = payload->getFiles();
        history = payload->getHistory();
    }

    juce::Array<juce::Point<int>> drops;
    juce::StringArray files;
    VeskHistory* history = nullptr;
};

struct PayloadTest : ::testing::Test
{
    // The tests add stack objects to the payload, so it is cleared on teardown and does not keep
    // pointers to them after they are destroyed.
    ~PayloadTest() override { payload->clear(); }
    Payload* payload = Payload::beginNewPayload();
};

//==============================================================================
TEST_F (PayloadTest, TagQueriesTakeTheFirstMatchInTheOrderAdded)
{
    // The types differ only in case. The second tag goes in through addDraggableObject, and the
    // lookups still find it after the first.
    Tag first ("a.xml", "Preset", "first"), second ("b.xml", "preset", "second");
    Tag xml ("<item name=\"x\"/>", "XML", "xml");
    Tag entities ("<!DOCTYPE d [<!ENTITY e \"&e;\">]><d>&e;</d>", "doc", "entities");
    Plain plain;
    payload->addObject (&plain);
    payload->addObject (&first);
    payload->addDraggableObject (&second);
    payload->addObject (&xml);
    payload->addObject (&entities);
    // The Plain object is not a tagged item, so four of the five added objects count.
    EXPECT_EQ (payload->getTaggedItems().size(), 4);

    struct Case
    {
        const char* type;
        bool has;
        const char* value;
        const char* xmlTag;
    };

    // Lookups ignore case and take the first match, so "preset" gives a.xml and never b.xml.
    // createXmlOfTag gives an element only for a value that parses: "a.xml" is no XML, and the
    // self-referencing entity document is refused.
    for (auto c : { Case { "preset", true, "a.xml", nullptr },    // a value that is no XML
                    Case { "PRESET", true, "a.xml", nullptr },
                    Case { "xml", true, "<item name=\"x\"/>", "item" },
                    Case { "doc", true, "<!DOCTYPE d [<!ENTITY e \"&e;\">]><d>&e;</d>", nullptr },  // refused
                    Case { "star", false, "", nullptr },
                    Case { "", false, "", nullptr } })
    {
        EXPECT_EQ (payload->hasTagNamed (c.type), c.has) << c.type;
        EXPECT_EQ (payload->getTagValue (c.type), c.value) << c.type;
        const auto element = payload->createXmlOfTag (c.type);
        EXPECT_EQ (element != nullptr ? element->getTagName() : juce::String(), juce::String (c.xmlTag)) << c.type;
    }

    DropView view;
    EXPECT_TRUE (payload->hasTagAcceptedBy (&view));

    // Only the first tag added hears that the drop finished; the second, with the same type, does
    // not.
    payload->notifyFirstTag();
    EXPECT_EQ (first.finished, 1);
    EXPECT_EQ (second.finished, 0);
}

TEST_F (PayloadTest, ObjectsDeletedDuringADragDropOut)
{
    auto first = std::make_unique<Tag> ("a.xml", "preset", "first");
    Tag second ("b.xml", "preset", "second");
    payload->addObject (first.get());
    payload->addObject (&second);

    // Deleting a tag while the payload holds it takes it out of the objects, so the lookup and the
    // notification then reach the second tag.
    first.reset();
    EXPECT_EQ (payload->getObjects().size(), 1);
    EXPECT_EQ (payload->getTagValue ("preset"), "b.xml");
    payload->notifyFirstTag();
    EXPECT_EQ (second.finished, 1);
}

TEST_F (PayloadTest, TheDragImageHasACellPerFileAndObject)
{
    Plain a, b, c;
    struct Case
    {
        int objects, files, width;
    };

    // Each object or file gets a 64-pixel cell in one row: 3 + 0 and 1 + 2 both give 3 × 64 = 192,
    // and 0 + 1 gives 64.
    for (auto k : { Case { 3, 0, 192 }, Case { 1, 2, 192 }, Case { 0, 1, 64 } })
    {
        payload->clear();
        Plain* objects[] = { &a, &b, &c };
        for (int i = 0; i < k.objects; ++i)
            payload->addObject (objects[i]);
        for (int i = 0; i < k.files; ++i)
            payload->addFile ("/tmp/file" + juce::String (i));

        const auto image = payload->createDragImage();
        EXPECT_EQ (image.getWidth(), k.width);
        EXPECT_EQ (image.getHeight(), 64);

        // Objects come first, each with its icon in its own cell; the files' cells stay clear.
        for (int cell = 0; cell < k.objects + k.files; ++cell)
        {
            int opaque = 0;
            // Every second pixel in each direction is enough to find a drawn icon.
            for (int y = 0; y < 64; y += 2)
                for (int x = cell * 64; x < cell * 64 + 64; x += 2)
                    opaque += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

            EXPECT_EQ (opaque > 0, cell < k.objects) << "cell " << cell << " of " << k.width;
        }
    }
}

TEST_F (PayloadTest, ADragNeedsAContainerAndSomethingToCarry)
{
    Window window;
    juce::Component source;
    window.addAndMakeVisible (source);

    juce::Component loose;
    payload->addFile ("/tmp/a");
    // Neither a component outside any container nor null can start a drag, even with a file to
    // carry.
    EXPECT_FALSE (payload->startDrag (&loose));
    EXPECT_FALSE (payload->startDrag (nullptr));

    payload->clear();
    // Inside a container an empty payload still refuses, and the window's targets are not told of
    // a drag.
    EXPECT_FALSE (payload->startDrag (&source)) << "nothing to drag";
    EXPECT_FALSE (window.isDragNotified());
}

//==============================================================================
TEST (DragContainer, TargetsRegisterWithTheOutermostContainer)
{
    Window outer, inner;
    // A container finds itself, and null finds none.
    EXPECT_EQ (AudioDragAndDropContainer::findFor (&outer), &outer);
    EXPECT_EQ (AudioDragAndDropContainer::findFor (nullptr), nullptr);

    outer.addAndMakeVisible (inner);
    auto view = std::make_unique<DropView>();
    inner.addAndMakeVisible (*view);
    // With one container nested in another, the outer one takes the target, and the inner one
    // lists none.
    EXPECT_EQ (AudioDragAndDropContainer::findFor (view.get()), &outer);
    EXPECT_EQ (view->getContainer(), &outer);
    EXPECT_EQ (outer.getTargets().size(), 1);
    EXPECT_TRUE (inner.getTargets().isEmpty());

    // Taken out of the window, the view leaves the container; a target dies with its view.
    outer.removeChildComponent (&inner);
    // Once removed, the inner window is the outermost container of the view's tree, so the view
    // moves to it.
    EXPECT_EQ (view->getContainer(), &inner);
    EXPECT_TRUE (outer.getTargets().isEmpty());
    view.reset();
    EXPECT_TRUE (inner.getTargets().isEmpty());
}

TEST (DragContainer, ATargetDeletedBeforeItsComponentLeavesNoListener)
{
    struct LooseTarget : MarduneDragAndDropTarget
    {
        using MarduneDragAndDropTarget::MarduneDragAndDropTarget;
    };

    Window window, other;
    juce::Component view;
    // Made before its component is in a window; adding the view to the window registers the
    // target.
    auto target = std::make_unique<LooseTarget> (&view);
    window.addAndMakeVisible (view);
    EXPECT_EQ (window.getTargets().size(), 1);

    target.reset();
    EXPECT_TRUE (window.getTargets().isEmpty());
    other.addAndMakeVisible (view);  // would reach the deleted target if it still listened
    EXPECT_TRUE (other.getTargets().isEmpty());

    // The other way round: a container that goes first is forgotten by its targets.
    auto container = std::make_unique<Window>();
    DropView survivor;
    container->addAndMakeVisible (survivor);
    container.reset();
    EXPECT_EQ (survivor.getContainer(), nullptr);
}

TEST_F (PayloadTest, InterestedTargetsHighlightUntilTheDragEnds)
{
    Window window;
    DropView wants, ignores;
    // Refuses every tag, so starting the drag leaves it unmarked.
    struct Refuses : DropView
    {
        bool isInterestedInTag (TaggedItemBase*) override { return false; }
    } refuses;
    window.addAndMakeVisible (wants);
    window.addAndMakeVisible (refuses);

    Tag tag ("a.xml", "preset", "a");
    payload->addObject (&tag);
    // Started outside a mouse gesture, JUCE's own drag does not run; the targets are told all
    // the same, and the container's watch ends it.
    window.startDragging (dragDescriptions::source, payload, {}, false, nullptr);
    EXPECT_TRUE (wants.isDragInterested());
    EXPECT_FALSE (refuses.isDragInterested());

    // The highlight: inset by 2 pixels, lighter while the drag is over the view.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        wants.paintDropHighlight (g, { 0.0f, 0.0f, 20.0f, 20.0f });
    }
    // The highlight is inset by 2 pixels, so on a 20 × 20 image pixel x = 1 stays clear.
    EXPECT_EQ (image.getPixelAt (1, 10).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (10, 10).getFloatAlpha(), 0.666f, 0.01f);

    // The container's watch notices that no drag is running and clears the marks.
    EXPECT_TRUE (test::pumpUntil ([&] { return ! window.isDragNotified(); }));
    EXPECT_FALSE (wants.isDragInterested());
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        wants.paintDropHighlight (g, { 0.0f, 0.0f, 20.0f, 20.0f });
    }
    // Once the drag is over, the highlight draws nothing.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

TEST_F (PayloadTest, ExternalFilesArriveLastFirstAsLocalPaths)
{
    Window window;
    DropView view;
    window.addAndMakeVisible (view);

    EXPECT_TRUE (view.isInterestedInFileDrag ({ "/a" }));
    // The drop view accepts file drags; the window, though a container, does not.
    EXPECT_FALSE (window.isInterestedInFileDrag ({ "/a" }));

    view.filesDropped ({ "/a", "/b", "/c" }, 5, 6);
    // Files arrive in reverse order, and the drop point passes through unchanged.
    EXPECT_EQ (view.files, juce::StringArray ("/c", "/b", "/a"));
    EXPECT_EQ (view.drops.getLast(), juce::Point<int> (5, 6));

    // What JUCE's X11 drop code makes of "file://localhost/..." (it strips "file://" only).
    view.filesDropped ({ "localhost/tmp/a b.wav", "LocalHost/c.wav", "/d/localhost/e.wav", "otherhost/f.wav", "localhost" }, 0, 0);
    // A leading "localhost" is stripped in any case: "localhost/tmp/a b.wav" gives "/tmp/a b.wav"
    // and "LocalHost/c.wav" gives "/c.wav". Other hosts, later occurrences and a bare "localhost"
    // stay as they are, and the list is reversed.
    EXPECT_EQ (view.files, juce::StringArray ("localhost", "otherhost/f.wav", "/d/localhost/e.wav", "/c.wav", "/tmp/a b.wav"));
}

TEST_F (PayloadTest, ADragLeavingTheWindowOffersItsFiles)
{
    Window window;
    const juce::DragAndDropTarget::SourceDetails details (dragDescriptions::source, payload, {});

    struct Case
    {
        juce::ModifierKeys modifiers;
        bool canMove;
    };

    // A right-button drag lets the files be moved outside the window; a left-button drag does not.
    for (auto c : { Case { juce::ModifierKeys::rightButtonModifier, true },
                    Case { juce::ModifierKeys::leftButtonModifier, false } })
    {
        Tag tag ("a.xml", "preset", "a");
        // A new payload for each case, since the export empties the previous one; the fixture's
        // teardown clears the last.
        payload = Payload::beginNewPayload();
        payload->addObject (&tag);
        payload->addFile ("/x.wav");
        payload->setModifiers (c.modifiers);

        juce::StringArray files;
        // Starts at the opposite of the expected value, so the check proves the call wrote it.
        bool canMove = ! c.canMove;
        EXPECT_TRUE (window.shouldDropFilesWhenDraggedExternally (details, files, canMove));
        EXPECT_EQ (files, juce::StringArray ("/x.wav"));
        EXPECT_EQ (canMove, c.canMove);
        EXPECT_TRUE (payload->getFiles().isEmpty()) << "the payload is emptied";
    }

    // Other drags export nothing.
    juce::StringArray files;
    bool canMove = false;
    // A drag with any other description is accepted but offers no files.
    EXPECT_TRUE (window.shouldDropFilesWhenDraggedExternally ({ "frubeltreeitem", nullptr, {} }, files, canMove));
    EXPECT_TRUE (files.isEmpty());
}

//==============================================================================
// A real drag through a window's peer: press on a source view, move onto the drop view, release.
struct Source : juce::Component
{
    // Builds a new payload on each drag move, takes the history found from this view, and tries to
    // start twice; the second start must fail while the first drag runs.
    void mouseDrag (const juce::MouseEvent& e) override
    {
        auto* payload = Payload::beginNewPayload();
        payload->setHistory (VeskHistory::getHistory (this));
        payload->addObject (tag);
        payload->setModifiers (e.mods);
        started = payload->startDrag (this);
        startedAgain = payload->startDrag (this);
    }

    Tag* tag = nullptr;
    // startedAgain starts true, so reading false proves that the second start ran and refused.
    bool started = false, startedAgain = true;
};

TEST_F (PayloadTest, ADragFromViewToViewDropsThePayload)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "needs a display";

    Window window;
    Source source;
    DropView target;
    Tag tag ("a.xml", "preset", "a");
    source.tag = &tag;
    source.setBounds (10, 10, 50, 50);
    target.setBounds (150, 10, 100, 50);
    window.addAndMakeVisible (source);
    window.addAndMakeVisible (target);
    window.addToDesktop (0);
    window.setVisible (true);

    ASSERT_NE (window.getPeer(), nullptr);
    const test::PeerMouse mouse (window);

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    mouse (20.0f, 20.0f, left);
    // The press and then a move of 20 by 10 pixels with the button held give the source its
    // mouseDrag, which starts the drag.
    mouse (40.0f, 30.0f, left);
    ASSERT_TRUE (source.started);
    EXPECT_FALSE (source.startedAgain) << "a second drag while one runs";
    EXPECT_TRUE (window.isDragNotified());
    EXPECT_TRUE (target.isDragInterested());

    mouse (160.0f, 25.0f, left);
    mouse (170.0f, 30.0f, left);
    EXPECT_TRUE (target.isDragOver());
    // Releasing the button at the same point drops onto the target.
    mouse (170.0f, 30.0f, {});

    EXPECT_TRUE (test::pumpUntil ([&] { return ! target.drops.isEmpty(); }));
    // The release at (170, 30) in the window, less the target's origin (150, 10), gives (20, 20)
    // in the target.
    EXPECT_EQ (target.drops.getFirst(), juce::Point<int> (20, 20));
    EXPECT_EQ (target.history, &window.history);
    // The drop tells the tag it finished, exactly once.
    EXPECT_EQ (tag.finished, 1);
    EXPECT_FALSE (target.isDragOver());

    // Once JUCE's drag is over, the container's watch clears every highlight.
    EXPECT_TRUE (test::pumpUntil ([&] { return ! window.isDragNotified(); }));
    EXPECT_FALSE (target.isDragInterested());
}

} // namespace
} // namespace vesk
