/*
 * Keeps a loop's markers and regions in plain arrays in the order added, with ownMarkers and
 * ownRegions also owning those the loop creates itself. Adding links a member to this loop, and
 * removing unlinks it before any delete, so a deleted member's destructor does not call back into
 * the loop. restoreFromXml builds owned members and passes regions through addRegion.
 */
#include "instrument/timeline/Loop.h"

#include "framework/objects/AsciiNames.h"
#include "instrument/timeline/Arrangement.h"

namespace vesk
{
Loop::Loop (Part* parentPart)
    : parent (parentPart)
{
}

Loop::~Loop()
{
    // Unbinding each region from the part also sends its class message 0.
    for (int i = regions.size(); --i >= 0;)
        regions.getUnchecked (i)->setPart (nullptr);

    // Markers deleted after this body, with ownMarkers, then find no loop to remove themselves
    // from.
    masterReference.clear();

    // Regions from outside must not keep a pointer to a loop that is gone.
    for (auto* region : regions)
    {
        region->owner = nullptr;
        region->removeClassMessageListener (this);
    }

    regions.clear();
    markers.clear();
}

std::unique_ptr<ArrangementItem> Loop::newArrangementItem()
{
    return nullptr;
}

double Loop::getLength() const
{
    if (auto* p = parent.get())
        return p->getLength();

    return 0.0;
}

Marker* Loop::addMarker (double position)
{
    // Made with this loop as its part, so it scales with the parent's length; clamping keeps it
    // within 0 to 1, so 1.5 becomes 1.0.
    auto* marker = ownMarkers.add (new Marker (this, juce::String()));
    marker->setPosition (true, position);
    markers.add (marker);
    return marker;
}

void Loop::addMarker (Marker* marker)
{
    // A null or already held marker changes nothing and sends no message.
    if (marker == nullptr || markers.contains (marker))
        return;

    marker->loop = this;
    markers.add (marker);
    sendChangeMessage();
}

void Loop::addRegion (Region* region)
{
    if (region == nullptr || regions.contains (region))
        return;

    region->owner = this;
    region->start.loop = this;
    region->end.loop = this;
    region->addClassMessageListener (this);
    regions.add (region);
    sendChangeMessage();
}

void Loop::removeRegion (Region* region, bool deleteIt)
{
    regions.removeAllInstancesOf (region);

    if (region != nullptr)
    {
        region->owner = nullptr;
        region->removeClassMessageListener (this);

        if (deleteIt)
        {
            // The region's owner was cleared above, so its destructor does not call removeRegion
            // again; a region from outside is not in ownRegions and is just deleted.
            ownRegions.removeObject (region, false); // the loop stops owning one it made
            delete region;
        }
    }

    sendChangeMessage();
}

void Loop::removeMarker (Marker* marker, bool deleteIt)
{
    const auto index = markers.indexOf (marker);
    if (index < 0)
        return;

    markers.remove (index);
    marker->loop = nullptr;
    marker->removeClassMessageListener (this);

    if (deleteIt)
    {
        ownMarkers.removeObject (marker, false); // the loop stops owning one it made
        delete marker;
    }

    sendChangeMessage();
}

void Loop::sendRangeSelected (double start, double end)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->loopRangeSelected (start, end);
}

void Loop::sendPositionSelected (double position)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->loopPositionSelected (position);
}

void Loop::restoreFromXml (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
    {
        if (ascii::equalsIgnoreCase (child->getTagName(), "marker"))
        {
            // Read through float, as region values are.
            addMarker ((double) (float) child->getDoubleAttribute ("position", 0.0));
        }
        else if (ascii::equalsIgnoreCase (child->getTagName(), "region"))
        {
            const auto start = (float) child->getDoubleAttribute ("start", 0.0);
            const auto length = (float) child->getDoubleAttribute ("length", 0.0);
            // Bound to this loop as its part; the start moves before setLength, which measures
            // from it: start 0.25 with length 0.5 ends at 0.75.
            auto* region = ownRegions.add (new Region (this));
            region->setStart (true, start);
            region->setLength (true, length);
            addRegion (region);
        }
    }
}
} // namespace vesk
