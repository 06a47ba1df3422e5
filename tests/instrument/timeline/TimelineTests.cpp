#include "instrument/sample/AudioDataPart.h"
#include "instrument/timeline/Arrangement.h"
#include "instrument/timeline/CopyableObject.h"
#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Marker.h"
#include "instrument/timeline/Region.h"
#include "support/XmlChecks.h"

#include <gtest/gtest.h>

#include <optional>

namespace vesk
{
namespace
{
// A part of fixed length whose snap answers a chosen value, and which makes arrangement items
// when asked to.
struct FixedPart : public Part
{
    explicit FixedPart (double l) : length (l) {}
    double getLength() const override { return length; }
    // With no snap point set, the asked position comes back unchanged; the marker test shows that
    // a negative answer leaves the marker where it was asked to go.
    double snap (double position) override { return snapTo.has_value() ? *snapTo : position; }
    // The count goes up on every request, including those that return null, so a test can prove
    // that no request was made at all.
    std::unique_ptr<ArrangementItem> newArrangementItem() override
    {
        ++itemsAskedFor;
        return makesItems ? std::make_unique<ArrangementItem>() : nullptr;
    }

    double length;
    std::optional<double> snapTo;
    bool makesItems = false;
    int itemsAskedFor = 0;
};

struct MessageLog : public ClassMessageListener
{
    // Codes are kept in order of arrival, so a test can compare the whole sequence with one array.
    void handleClassMessage (ClassMessageBroadcaster*, int code) override { codes.add (code); }
    juce::Array<int> codes;
};

struct ChangeCount : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct SelectionLog : public LoopListener
{
    explicit SelectionLog (juce::StringArray& l, const char* n) : log (l), name (n) {}
    // Both listeners write to one shared log, each line prefixed with the listener's name, so the
    // order in which the loop calls its listeners shows in the log.
    void loopRangeSelected (double s, double e) override { log.add (name + juce::String (" range ") + juce::String (s) + " " + juce::String (e)); }
    void loopPositionSelected (double p) override { log.add (name + juce::String (" position ") + juce::String (p)); }
    juce::StringArray& log;
    juce::String name;
};
} // namespace

// Without a part, the length in part units is 0 even though the region spans the whole parameter
// range of 0 to 1.
TEST (Timeline, NewRegionSpansTheWholePartWithTheMarkersOwnLimits)
{
    Region region;
    EXPECT_EQ (region.getStart(), 0.0f);
    EXPECT_EQ (region.getEndMarker().getPosition(), 1.0);
    EXPECT_EQ (region.getLength(), 1.0f);
    EXPECT_EQ (region.getLengthInPart(), 0);
    EXPECT_EQ (region.getStartMarker().getName(), "Start");
    EXPECT_EQ (region.getEndMarker().getName(), "End");
    for (Marker* m : { (Marker*) &region.getStartMarker(), (Marker*) &region.getEndMarker() })
    {
        EXPECT_EQ (m->getMinimum(), 0.0);
        EXPECT_EQ (m->getMaximum(), 1.0);
    }
    // Each marker's partner is the other end: the start sees the end at 1, and the end sees the
    // start at 0.
    EXPECT_EQ (region.getStartMarker().getPartnerPosition(), 1.0);
    EXPECT_EQ (region.getEndMarker().getPartnerPosition(), 0.0);
}

TEST (Timeline, ClampedMovesKeepTheRegionsEndsApart)
{
    struct Case
    {
        bool moveStart;
        double to;
        bool clamp;
        double landsOn;
    };
    // Steps applied in order to one region.
    const Case steps[] = {
        { true, 0.3, true, 0.3 },   // end's minimum becomes 0.3
        { false, 0.2, true, 0.3 },  // clamped end cannot pass the start
        { false, 0.8, true, 0.8 },  // start's maximum becomes 0.8
        { true, 0.9, true, 0.8 },   // clamped start cannot pass the end
        { true, 0.95, false, 0.95 }, // unclamped moves ignore the limits
        { true, -0.5, true, 0.0 },  // outer limits stay the parameter's
    };

    // Every step moves the same region, so the limits in each step come from the positions the
    // earlier steps left. For example, the unclamped start at 0.95 sits past the end at 0.8, yet a
    // clamped move to -0.5 still stops at the outer limit 0.0.
    Region region;
    for (const auto& s : steps)
    {
        auto& marker = s.moveStart ? (Marker&) region.getStartMarker() : (Marker&) region.getEndMarker();
        marker.setPosition (s.clamp, s.to);
        EXPECT_DOUBLE_EQ (marker.getPosition(), s.landsOn) << (s.moveStart ? "start to " : "end to ") << s.to;
    }
}

TEST (Timeline, MinimumLengthInPartUnitsLimitsClampedEdits)
{
    FixedPart part (1000.0);
    Region region (&part);
    // The minimum is in part units: 100 of a part of 1000 is a fraction of 0.1.
    region.minimumLength = 100.0;

    // The third argument is the length, so the range asked for is 0.2 to 0.21. The length is
    // raised to 0.1, which is 100 in part units.
    region.setRange (true, 0.2f, 0.01f); // raised to the minimum 0.1
    EXPECT_NEAR (region.getLength(), 0.1f, 1e-6);
    EXPECT_EQ (region.getLengthInPart(), 100);

    region.getEndMarker().setPosition (true, 0.25); // at least start + 0.1
    EXPECT_NEAR (region.getEndMarker().getPosition(), 0.3, 1e-6);
}

TEST (Timeline, MoveStartToKeepsTheLengthWithinTheLimits)
{
    const std::pair<float, std::pair<float, float>> cases[] = {
        { 0.9f, { 0.5f, 0.8f } },  // the start can't pass the old end in one call
        { -0.1f, { 0.0f, 0.3f } },
        { 0.4f, { 0.4f, 0.7f } },
    };
    for (const auto& [to, expected] : cases)
    {
        Region region;
        // Start 0.2 and length 0.3, so the end is at 0.5. Each move keeps the length of 0.3: asked
        // for 0.9, the start stops at the old end 0.5, so the end lands at 0.8.
        region.setRange (true, 0.2f, 0.3f);
        region.moveStartTo (to);
        EXPECT_NEAR (region.getStart(), expected.first, 1e-6) << to;
        EXPECT_NEAR (region.getEndMarker().getPosition(), expected.second, 1e-6) << to;
    }
}

TEST (Timeline, RegionMessages)
{
    Region region;
    MessageLog log;
    region.addClassMessageListener (&log);

    // One message for a range that moves both ends.
    region.setRange (true, 0.2f, 0.3f);
    // The start moves and the end follows, yet the listener hears a single code 0.
    EXPECT_EQ (log.codes, juce::Array<int> { 0 });

    // A range whose start stays: the end's message is the swallowed one.
    log.codes.clear();
    region.setRange (true, 0.2f, 0.5f);
    EXPECT_TRUE (log.codes.isEmpty());

    // Other codes are relayed as 1.
    region.handleClassMessage (&region.getStartMarker(), classMessage::relayedToRegion);
    EXPECT_EQ (log.codes, juce::Array<int> { 1 });

    // Binding to a part swallows the next message; unbinding sends 0 at once.
    FixedPart part (10.0);
    log.codes.clear();
    region.setPart (&part);
    region.setStart (true, 0.1f);
    EXPECT_TRUE (log.codes.isEmpty());
    region.setPart (nullptr);
    EXPECT_EQ (log.codes, juce::Array<int> { 0 });

    region.removeClassMessageListener (&log);
}

TEST (Timeline, MarkerMovesAndSnapping)
{
    FixedPart part (1000.0);
    Marker marker (&part, "m");
    MessageLog log;
    marker.addClassMessageListener (&log);

    EXPECT_TRUE (marker.setPosition (true, 0.5));
    EXPECT_FALSE (marker.setPosition (true, 0.5)); // unchanged: nothing sent
    EXPECT_EQ (log.codes, juce::Array<int> { 0 });
    // 0.5 of a part of length 1000 is 500.
    EXPECT_DOUBLE_EQ (marker.getPositionInPart(), 500.0);

    marker.snapToPart = true;
    // The snap point is in part units: 250 of 1000 lands the marker at 0.25.
    part.snapTo = 250.0;
    marker.setPosition (true, 0.7);
    EXPECT_DOUBLE_EQ (marker.getPosition(), 0.25);

    // A part with nothing to snap to leaves the position where it was asked to go.
    part.snapTo = -1.0;
    marker.setPosition (true, 0.7);
    EXPECT_DOUBLE_EQ (marker.getPosition(), 0.7);
    marker.setPosition (false, 0.6);
    EXPECT_DOUBLE_EQ (marker.getPosition(), 0.6);

    marker.removeClassMessageListener (&log);
}

TEST (Timeline, MarkerXmlRoundTrip)
{
    Marker saved ("pos");
    saved.setPosition (true, 0.375);
    juce::XmlElement parent ("parent");
    saved.addToXml (&parent, 0);

    auto* element = parent.getChildElement (0);
    ASSERT_TRUE (hasTagAndType (element, "marker"));
    EXPECT_EQ (element->getStringAttribute ("id"), saved.getId().toString());
    // The id is written as 32 characters, and restoring from it gives back an equal id.
    EXPECT_EQ (element->getStringAttribute ("id").length(), 32);

    // A capitalised tag is found too.
    element->setTagName ("MARKER");
    Marker restored ("pos");
    // Index 0 selects the first marker child; the lower-case search still finds it under the tag
    // "MARKER".
    restored.restoreFromParent (&parent, 0, nullptr);
    EXPECT_EQ (restored.getId(), saved.getId());
    EXPECT_DOUBLE_EQ (restored.getPosition(), 0.375);

    // A parent without one changes nothing.
    juce::XmlElement empty ("parent");
    Marker untouched ("pos");
    const auto id = untouched.getId();
    untouched.restoreFromParent (&empty, 0, nullptr);
    EXPECT_EQ (untouched.getId(), id);
    EXPECT_EQ (untouched.getPosition(), 0.0);
}

TEST (Timeline, LoopReadsMarkersAndRegions)
{
    FixedPart parent (480.0);
    Loop loop (&parent);
    const auto xml = juce::parseXML ("<loop><MARKER position=\"0.1\"/><Region/><region start=\"0.25\" length=\"0.5\"/>"
                                     "<other position=\"0.9\"/><marker/></loop>");
    ASSERT_NE (xml, nullptr);
    // Marker and region tags are matched whatever their case. The element "other" is skipped even
    // though it carries a position.
    loop.restoreFromXml (*xml);

    ASSERT_EQ (loop.getNumMarkers(), 2);
    EXPECT_EQ (loop.getMarker (0)->getPosition(), (double) 0.1f); // narrowed to single precision
    // A marker element without a position is read at 0.
    EXPECT_EQ (loop.getMarker (1)->getPosition(), 0.0);
    EXPECT_DOUBLE_EQ (loop.getMarker (0)->getPositionInPart(), (double) 0.1f * 480.0);

    ASSERT_EQ (loop.getNumRegions(), 2);
    EXPECT_EQ (loop.getRegion (0)->getStart(), 0.0f);
    // A region element without attributes is read with start 0 and length 0, not with the whole
    // range a new Region gets.
    EXPECT_EQ (loop.getRegion (0)->getLength(), 0.0f);
    EXPECT_EQ (loop.getRegion (1)->getStart(), 0.25f);
    EXPECT_EQ (loop.getRegion (1)->getLength(), 0.5f);
    EXPECT_EQ (loop.getRegion (1)->getOwner(), &loop);
    // The loop's length is its parent part's length.
    EXPECT_EQ (loop.getLength(), 480.0);
}

TEST (Timeline, LoopWithoutParentAndMembership)
{
    Loop loop;
    EXPECT_EQ (loop.getLength(), 0.0);
    auto* made = loop.addMarker (0.4);
    // Without a parent part, positions in part units are 0.
    EXPECT_EQ (made->getPositionInPart(), 0.0);

    ChangeCount changes;
    loop.addChangeListener (&changes);

    Marker outside ("outside");
    loop.removeMarker (&outside, false); // not held: nothing
    loop.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0);

    loop.addMarker (&outside);
    EXPECT_EQ (outside.getLoop(), &loop);

    Region stranger;
    loop.removeRegion (&stranger, false); // not held: still a change message
    loop.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);

    {
        Region member;
        loop.addRegion (&member);
        EXPECT_EQ (loop.getNumRegions(), 1);
    } // a destroyed region leaves its loop
    EXPECT_EQ (loop.getNumRegions(), 0);

    juce::StringArray log;
    SelectionLog first (log, "first"), second (log, "second");
    loop.addLoopListener (&first);
    loop.addLoopListener (&second);
    loop.sendPositionSelected (0.5);
    loop.sendRangeSelected (0.25, 0.75);
    // The listener added last is told first, for positions and ranges alike.
    EXPECT_EQ (log, juce::StringArray ({ "second position 0.5", "first position 0.5", "second range 0.25 0.75", "first range 0.25 0.75" }));

    loop.removeChangeListener (&changes);
    // Detaches the listener and the stack marker from the loop: both are declared after the loop,
    // so they are destroyed before it.
    loop.removeMarker (&outside, false);
}

TEST (Timeline, RemovingWithDeleteDeletesOnceWhoeverMadeIt)
{
    FixedPart part (10.0);
    Loop loop (&part);
    // Weak references become null when their object is deleted. This lets the test see both the
    // markers the loop made and those handed to it get deleted.
    juce::WeakReference<Marker> made (loop.addMarker (0.4)), outside (new Marker ("outside"));
    loop.addMarker (outside.get());
    loop.restoreFromXml (*juce::parseXML ("<loop><region start=\"0.1\" length=\"0.2\"/></loop>"));
    // The first region was made by the loop itself when it read the XML.
    juce::WeakReference<Region> madeRegion (loop.getRegion (0)), outsideRegion (new Region());
    loop.addRegion (outsideRegion.get());

    loop.removeMarker (made.get(), true);
    loop.removeMarker (outside.get(), true);
    loop.removeRegion (madeRegion.get(), true);
    loop.removeRegion (outsideRegion.get(), true);
    EXPECT_EQ (made.get(), nullptr);
    EXPECT_EQ (outside.get(), nullptr);
    EXPECT_EQ (madeRegion.get(), nullptr);
    EXPECT_EQ (outsideRegion.get(), nullptr);
    EXPECT_EQ (loop.getNumMarkers(), 0);
    EXPECT_EQ (loop.getNumRegions(), 0);
} // the loop deletes nothing a second time

TEST (Timeline, RegionOutlivingItsLoopIsSafe)
{
    Region region;
    {
        FixedPart part (10.0);
        Loop loop (&part);
        loop.addRegion (&region);
        // The region is bound to the loop as its part, so both its owner and its part disappear at
        // the end of the scope.
        region.setPart (&loop);
    }
    EXPECT_EQ (region.getOwner(), nullptr);
    EXPECT_EQ (region.getPart(), nullptr);
    EXPECT_EQ (region.getLengthInPart(), 0);
}

TEST (Timeline, UndoByWholeCopies)
{
    auto marker = std::make_unique<Marker> ("m");
    marker->setPosition (true, 0.2);
    Marker after ("m");
    after.setPosition (true, 0.6);

    // The action takes its target, a copy of the target's state now, and the state to apply.
    // Perform copies the second state into the target; undo copies the first back.
    CopyableUndoableAction<Marker> markerAction (marker.get(), *marker, after);
    EXPECT_TRUE (markerAction.perform());
    EXPECT_DOUBLE_EQ (marker->getPosition(), 0.6);
    EXPECT_TRUE (markerAction.undo());
    EXPECT_DOUBLE_EQ (marker->getPosition(), 0.2);

    auto region = std::make_unique<Region>();
    region->setRange (true, 0.1f, 0.2f);
    Region wider;
    // The unclamped range runs from 0.05 with a length of 0.9. After perform, undo restores the
    // start of 0.1.
    wider.setRange (false, 0.05f, 0.9f);
    CopyableUndoableAction<Region> regionAction (region.get(), *region, wider);
    EXPECT_TRUE (regionAction.perform());
    EXPECT_NEAR (region->getLength(), 0.9f, 1e-6);
    EXPECT_TRUE (regionAction.undo());
    EXPECT_NEAR (region->getStart(), 0.1f, 1e-6);

    // Deleted targets: nothing changes and the step reports failure.
    marker.reset();
    region.reset();
    // Once the targets are deleted, both directions return false.
    EXPECT_FALSE (markerAction.perform());
    EXPECT_FALSE (markerAction.undo());
    EXPECT_FALSE (regionAction.perform());
    EXPECT_FALSE (regionAction.undo());
}
TEST (Timeline, APartHandsTheItemItMakesToTheArrangement)
{
    FixedPart maker (10.0), nonMaker (10.0);
    maker.makesItems = true;
    Loop loop;
    AudioDataPart audio (juce::File::getCurrentWorkingDirectory().getChildFile ("no such sample.wav"));

    struct Case
    {
        const char* what;
        Part* part;
        bool withArrangement;
        bool makesItem;
    };
    // A loop and audio data never make an item. FixedPart makes one only when makesItems is set
    // and an arrangement is given.
    const Case cases[] = {
        { "a loop", &loop, true, false },
        { "audio data", &audio, true, false },
        { "a part that makes none", &nonMaker, true, false },
        { "a part that makes one", &maker, true, true },
        { "no arrangement", &maker, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh arrangement, so its item count starts at 0.
        Arrangement arrangement;
        // The count is read from the maker before every case, because the maker is used in two of
        // the cases.
        const int askedBefore = maker.itemsAskedFor;
        auto* item = c.part->createArrangementItem (c.withArrangement ? &arrangement : nullptr);

        EXPECT_EQ (item != nullptr, c.makesItem);
        EXPECT_EQ (arrangement.getNumItems(), c.makesItem ? 1 : 0);
        if (! c.withArrangement)
        {
            EXPECT_EQ (maker.itemsAskedFor, askedBefore) << "nothing is made for no arrangement";
        }
        if (item != nullptr)
        {
            EXPECT_EQ (arrangement.getItem (0), item);
            EXPECT_EQ (item->getArrangement(), &arrangement);
            EXPECT_EQ (item->getPart(), c.part);
        }
    }
}

TEST (Timeline, AnArrangementItemOutlivesThePartThatMadeIt)
{
    Arrangement arrangement;
    auto part = std::make_unique<FixedPart> (1.0);
    part->makesItems = true;
    auto* item = part->createArrangementItem (&arrangement);
    ASSERT_NE (item, nullptr);

    part.reset();
    // The item stays in its arrangement after its part is deleted, and its part then reads as
    // null.
    EXPECT_EQ (item->getPart(), nullptr);
    EXPECT_EQ (arrangement.getItem (0), item);
}
} // namespace vesk
