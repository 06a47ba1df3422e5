/*
 * Tests the loop view by driving simulated mouse gestures at its marker and region handles and
 * checking the loop, listener callbacks and undo history that result. The fixture builds a LoopGUI
 * over its Loop only when show is called, so markers and regions added earlier get views at
 * construction. Each MouseGesture sends events to a handle and also to the view listening to it.
 * Moved markers queue change messages, and their views follow only after dispatchPendingMessages.
 * RangeLog records what the loop reports to listeners, and StepOnRelease adds its own history step
 * when a marker's gesture ends.
 */
#include "framework/gui/FrubelLook.h"
#include "framework/objects/VeskHistory.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/timeline/Loop.h"
#include "instrument/views/LoopGUI.h"
#include "tests/instrument/views/ViewTestSupport.h"
#include "tests/support/TestOutput.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using test::MouseGesture;

// Passed to press so that the gesture drags with the right button, which the view treats as range
// selection rather than a marker move.
const auto rightButton = juce::ModifierKeys::rightButtonModifier;

// Keeps every callback in arrival order. Releases are logged with two decimals, so a marker
// released at 0.4 logs "released 0.40".
struct RangeLog : LoopListener
{
    void loopRangeSelected (double s, double e) override { ranges.add ({ s, e }); }
    void loopPositionSelected (double p) override { positions.add (p); }
    void markerReleased (Marker* m, const juce::MouseEvent&) override { events.add ("released " + juce::String (m->getPosition(), 2)); }
    juce::Array<std::pair<double, double>> ranges;
    juce::Array<double> positions;
    juce::StringArray events;
};

// Records a step of its own when a marker's gesture ends, as an engine with a history would.
struct StepOnRelease : ClassMessageListener
{
    StepOnRelease (Marker& m, VeskHistory& h) : marker (m), history (h) { marker.addClassMessageListener (this); }
    ~StepOnRelease() override { marker.removeClassMessageListener (this); }

    void handleClassMessage (ClassMessageBroadcaster*, int code) override
    {
        // Only message code 1 is handled; the region test likewise counts code 1 as the end of a
        // gesture.
        if (code != 1)
            return;
        // Both states of the recorded action are a copy at the marker's current position, so
        // undoing this step leaves the position as it is.
        Marker same;
        same.setPosition (true, marker.getPosition());
        history.beginNewTransaction ("engine step");
        history.perform (new CopyableUndoableAction<Marker> (&marker, same, same));
    }

    Marker& marker;
    VeskHistory& history;
};

// A loop view of the given width over a loop, 100 pixels high.
struct LoopViewFixture : ::testing::Test
{
    // Handle x positions scale by width minus one: at width 1001 a position of 0.5 lands on pixel
    // 500.
    void show (int width)
    {
        view = std::make_unique<LoopGUI> (&loop);
        view->setBounds (0, 0, width, 100);
    }

    // Views move only when each marker's queued change message is delivered; tests call this
    // before checking handle positions.
    void deliverMarkerMoves()
    {
        for (int i = 0; i < loop.getNumMarkers(); ++i)
            loop.getMarker (i)->dispatchPendingMessages();
    }

    VeskHistory history;
    Loop loop;
    RangeLog log;
    std::unique_ptr<LoopGUI> view;
};

//==============================================================================
TEST_F (LoopViewFixture, HandlesSitAtTheirPositionWithEndHandlesInsideTheirRegion)
{
    Marker middle ("m");
    middle.setPosition (true, 0.5);
    loop.addMarker (&middle);

    Region startsMid, endsMid;
    // startsMid spans 0.5 to 0.75 and endsMid spans 0.25 to 0.5, so one region's start handle and
    // the other's end handle both refer to 0.5.
    startsMid.setRange (false, 0.5f, 0.25f);
    endsMid.setRange (false, 0.25f, 0.25f);
    loop.addRegion (&startsMid);
    loop.addRegion (&endsMid);

    show (1001);
    ASSERT_EQ (view->getNumMarkerViews(), 1);
    ASSERT_EQ (view->getNumRegionViews(), 2);

    struct Case
    {
        const char* what;
        MarkerGUI& handle;
        int x;
    };
    // An end handle sits inside its region and finishes on the end pixel: an end at 500 with a
    // 10-pixel handle covers 491 to 500.
    for (auto c : { Case { "marker", *view->getMarkerView (0), 500 },
                    Case { "region start", view->getRegionView (0)->getStartMarkerView(), 500 },
                    Case { "region end", view->getRegionView (1)->getEndMarkerView(), 491 } })
    {
        EXPECT_EQ (c.handle.getBounds(), juce::Rectangle<int> (c.x, 0, 10, 100)) << c.what;
        EXPECT_EQ (c.handle.getParentComponent(), view.get()) << c.what;
        EXPECT_TRUE (c.handle.isVisible()) << c.what;
    }

    // Region boxes span their share; only the first has its strip at the top.
    EXPECT_EQ (view->getRegionView (0)->getBounds(), juce::Rectangle<int> (500, 0, 250, 100));
    // A region takes hits only in its strip. That is the top for the first region, so (5,5) hits
    // and (5,50) misses, and the bottom for the second, where (5,95) hits.
    EXPECT_TRUE (view->getRegionView (0)->isStripAtTop());
    EXPECT_FALSE (view->getRegionView (1)->isStripAtTop());
    EXPECT_TRUE (view->getRegionView (0)->hitTest (5, 5));
    EXPECT_FALSE (view->getRegionView (0)->hitTest (5, 50));
    EXPECT_FALSE (view->getRegionView (1)->hitTest (5, 5));
    EXPECT_TRUE (view->getRegionView (1)->hitTest (5, 95));

    // A moved marker moves its view once its change message arrives.
    middle.setPosition (true, 1.0);
    middle.dispatchPendingMessages();
    // Position 1.0 times 1000 pixels gives x 1000.
    EXPECT_EQ (view->getMarkerView (0)->getX(), 1000);

    // Saves the rendered view as an image for inspection; nothing is asserted on it.
    test::writePng (test::snapshot (*view, colourBaseDark), "loop-view");

    // Detaches the regions before these locals are destroyed, since the fixture's loop outlives
    // them.
    loop.removeRegion (&startsMid, false);
    loop.removeRegion (&endsMid, false);
}

TEST_F (LoopViewFixture, AChangeOfTheLoopRebuildsItsViews)
{
    show (400);
    EXPECT_EQ (view->getNumMarkerViews(), 0);

    Marker a, b;
    loop.addMarker (&a);
    loop.addMarker (&b);
    // Adding markers only queues a change; the view rebuilds its marker views when the loop's
    // message is dispatched.
    loop.dispatchPendingMessages();
    EXPECT_EQ (view->getNumMarkerViews(), 2);
    EXPECT_EQ (loop.view, view.get());

    // Destroying the view clears the loop's back pointer to it.
    view.reset();
    EXPECT_EQ (loop.view, nullptr);
}

TEST_F (LoopViewFixture, MarkerDragMovesItAndTheReleaseRecordsOneStepAfterTheEndOfGestureMessage)
{
    loop.setHistory (&history);
    loop.addLoopListener (&log);
    Marker marker ("start");
    marker.setPosition (true, 0.3);
    loop.addMarker (&marker);
    StepOnRelease engine (marker, history);
    show (1000);

    auto& handle = *view->getMarkerView (0);
    MouseGesture gesture (handle, { view.get() });
    gesture.press ({ 5, 50 });
    gesture.dragTo ({ 55, 50 });
    // 50 pixels of a 1000-pixel view is 0.05, and the sum is done in float, so the expectation
    // mirrors that rounding.
    EXPECT_DOUBLE_EQ (marker.getPosition(), (double) (0.3f + 0.05f));
    gesture.dragTo ({ 105, 50 });
    EXPECT_DOUBLE_EQ (marker.getPosition(), (double) (0.3f + 0.1f));
    EXPECT_EQ (history.getNumActionsInCurrentTransaction(), 0) << "drags record nothing";
    gesture.release();

    EXPECT_EQ (log.events, juce::StringArray ("released 0.40"));
    EXPECT_FALSE (log.ranges.size() > 0) << "a left drag selects no range";
    // The release records one "marker change" step, and the engine records its own step while
    // handling the end-of-gesture message.
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ({ "marker change", "engine step" }));

    // One undo brings back 0.3. The engine's step cannot move the marker, so the marker change
    // must be the latest step, recorded after the end-of-gesture message.
    ASSERT_TRUE (history.undo());
    EXPECT_NEAR (marker.getPosition(), 0.3, 1e-6);

    // The view follows the marker back; a drag past the edge is clamped to it.
    deliverMarkerMoves();
    // The handle sits at 300, since 999 times 0.3 is 299.7, rounded.
    EXPECT_EQ (handle.getX(), juce::roundToInt (999.0f * (float) marker.getPosition()));
    // A 900-pixel drag from 0.3 would reach 1.2; the position is clamped to 1.0.
    MouseGesture (handle, { view.get() }).drag ({ 5, 50 }, { 905, 50 });
    EXPECT_DOUBLE_EQ (marker.getPosition(), 1.0);
}

TEST_F (LoopViewFixture, MarkerReleaseRecordsNothingWithoutHistoryOrWhenNotUndoable)
{
    Marker marker;
    loop.addMarker (&marker);
    show (1000);

    // Without a history the drag still moves the marker: 100 pixels from 0 gives 0.1.
    MouseGesture (*view->getMarkerView (0), { view.get() }).drag ({ 5, 50 }, { 105, 50 });
    EXPECT_NEAR (marker.getPosition(), 0.1, 1e-6);

    loop.setHistory (&history);
    // A marker that is not undoable still moves another 0.1, but no step is recorded.
    marker.undoable = false;
    MouseGesture (*view->getMarkerView (0), { view.get() }).drag ({ 5, 50 }, { 105, 50 });
    EXPECT_NEAR (marker.getPosition(), 0.2, 1e-6);
    EXPECT_FALSE (history.canUndo());

    // A release without movement still closes the gesture with a step.
    marker.undoable = true;
    // A press and release at the same point still records a step for an undoable marker.
    MouseGesture (*view->getMarkerView (0), { view.get() }).drag ({ 5, 50 }, { 5, 50 });
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ("marker change"));
}

TEST_F (LoopViewFixture, RightDragSelectsTheRangeInTheLoopViewsOwnCoordinates)
{
    loop.addLoopListener (&log);
    Marker marker;
    marker.setPosition (true, 0.6);
    loop.addMarker (&marker);
    show (1000);
    auto& handle = *view->getMarkerView (0);
    // 999 times 0.6 is 599.4, so the handle sits at 599.
    ASSERT_EQ (handle.getX(), juce::roundToInt (999.0f * 0.6f));

    struct Case
    {
        int from, to;
        bool onMarker;
        double start, end;
    };
    // Positions are in view pixels over a width of 1000. The range is ordered whichever way the
    // drag ran, and ends past either edge clamp, so 1300 gives 1.0 and -300 gives 0.0.
    for (auto c : { Case { 600, 200, false, 0.2, 0.6 },
                    Case { 200, 600, false, 0.2, 0.6 },
                    Case { 900, 1300, false, 0.9, 1.0 },
                    Case { 100, -300, false, 0.0, 0.1 },
                    Case { 600, 200, true, 0.2, 0.6 } }) // pressed on the marker's 10-pixel view
    {
        log.ranges.clear();
        // The loop view takes no clicks itself: it hears those of the views it listens to,
        // which are told first; here the events either land on it directly or on the marker.
        const auto origin = c.onMarker ? handle.getX() : 0;
        auto gesture = c.onMarker ? MouseGesture (handle, { view.get() }) : MouseGesture (*view);

        gesture.press ({ c.from - origin, 50 }, rightButton);
        gesture.dragTo ({ (c.from + c.to) / 2 - origin, 50 });
        gesture.dragTo ({ c.to - origin, 50 });
        EXPECT_TRUE (view->isSelecting());
        const auto during = test::snapshot (*view);
        gesture.release();
        EXPECT_FALSE (view->isSelecting());

        ASSERT_EQ (log.ranges.size(), 1) << c.from << " to " << c.to;
        EXPECT_NEAR (log.ranges[0].first, c.start, 1e-6) << c.from << " to " << c.to;
        EXPECT_NEAR (log.ranges[0].second, c.end, 1e-6) << c.from << " to " << c.to;

        // The outline shows during the drag and is gone after the release.
        const juce::Rectangle<int> row (0, 20, 1000, 1);
        // Counts non-transparent pixels along row 20; the drag-time snapshot must show more there
        // than the one taken after release.
        const auto drawnAfter = test::countPixelsNotOf (test::snapshot (*view), row, juce::Colours::transparentBlack);
        EXPECT_GT (test::countPixelsNotOf (during, row, juce::Colours::transparentBlack), drawnAfter) << c.from << " to " << c.to;
    }
}

TEST (LoopView, DoubleClickMovesTheScratchersStartMarkerWhereverItLands)
{
    Scratcher scratcher;
    LoopGUI view (&scratcher.getLoop());
    view.setBounds (0, 0, 1000, 80);
    ASSERT_EQ (view.getNumMarkerViews(), 1);

    // A double click at 250 of 1000 pixels moves the start marker to 0.25.
    MouseGesture (view).doubleClick ({ 250, 40 });
    EXPECT_NEAR (scratcher.getStartMarker().getPosition(), 0.25, 1e-6);

    // A double click on the marker's own view lands at its place, not near 0.
    scratcher.getStartMarker().dispatchPendingMessages();
    auto& handle = *view.getMarkerView (0);
    ASSERT_EQ (handle.getX(), 250);
    // Three pixels into a handle at 250 is view pixel 253, which gives 0.253.
    MouseGesture (handle, { &view }).doubleClick ({ 3, 40 });
    EXPECT_NEAR (scratcher.getStartMarker().getPosition(), 0.253, 1e-6);
}

TEST_F (LoopViewFixture, RegionStripDragMovesTheRegionAndUndoRestoresIt)
{
    loop.setHistory (&history);
    Region region;
    region.setRange (false, 0.2f, 0.3f);
    loop.addRegion (&region);
    struct Ends : ClassMessageListener
    {
        // Counts only code-1 messages, the ones sent when a gesture ends.
        void handleClassMessage (ClassMessageBroadcaster*, int code) override { ends += code == 1 ? 1 : 0; }
        int ends = 0;
    } ends;
    region.addClassMessageListener (&ends);
    show (1000);

    auto& box = *view->getRegionView (0);
    // The press is in the top strip at y 5. Moving 100 pixels shifts the start by 0.1, from 0.2 to
    // 0.3, and keeps the length.
    MouseGesture (box, { view.get() }).drag ({ 50, 5 }, { 150, 5 });
    EXPECT_NEAR (region.getStart(), 0.3, 1e-6);
    EXPECT_NEAR (region.getLength(), 0.3, 1e-6);
    EXPECT_EQ (ends.ends, 1);
    EXPECT_EQ (history.getUndoDescriptions(), juce::StringArray ("region change"));

    ASSERT_TRUE (history.undo());
    EXPECT_NEAR (region.getStart(), 0.2, 1e-6);
    EXPECT_NEAR (region.getLength(), 0.3, 1e-6);

    // A disabled region neither moves nor records; an unmoved release sends no end message.
    region.enabled = false;
    // The view picks up the disabled state only after the region's change message is dispatched.
    region.sendChangeMessage();
    region.dispatchPendingMessages();
    ASSERT_FALSE (view->getRegionView (0)->isEnabled());
    // A press and release at the same point on a disabled region leaves the start, the end-message
    // count and the history unchanged.
    MouseGesture (*view->getRegionView (0), { view.get() }).drag ({ 50, 5 }, { 50, 5 });
    EXPECT_NEAR (region.getStart(), 0.2, 1e-6);
    EXPECT_EQ (ends.ends, 1);
    EXPECT_FALSE (history.canUndo());

    region.removeClassMessageListener (&ends);
    loop.removeRegion (&region, false);
}
} // namespace
} // namespace vesk
