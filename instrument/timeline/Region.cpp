/*
 * Couples a region's two markers: each is the other's partner and the region hears both. When one
 * moves, handleClassMessage sets the other's limit a minimum fraction of the part away, then sends
 * a change message and class message 0, and calls regionChanged.
 */
#include "instrument/timeline/Region.h"

#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Part.h"

namespace vesk
{
Region::Region()
{
    start.partner = &end;
    end.partner = &start;

    start.setPosition (true, 0.0);
    start.addClassMessageListener (this);
    start.setName ("Start");

    // The end moves before the region listens to it, so a new region keeps the markers' own
    // limits.
    end.setPosition (true, 1.0);
    end.addClassMessageListener (this);
    end.setName ("End");
}

Region::Region (Part* p)
    : Region()
{
    setPart (p);
}

Region::~Region()
{
    // Leaves the loop first; removeRegion clears owner, so the loop holds no pointer to a region
    // that is gone.
    if (owner != nullptr)
        owner->removeRegion (this, false);

    start.removeClassMessageListener (this);
    end.removeClassMessageListener (this);
    masterReference.clear();
}

void Region::setPart (Part* newPart)
{
    if (newPart != nullptr)
    {
        skipNextMessages (1);
        part = newPart;
        start.setPart (newPart);
        end.setPart (newPart);
    }
    else
    {
        part = nullptr;
        start.setPart (nullptr);
        end.setPart (nullptr);
        sendClassMessage (classMessage::moved);
    }
}

float Region::getMinimumFraction() const
{
    if (auto* p = part.get())
    {
        const auto length = p->getLength();
        if (length != 0.0)
            return (float) (minimumLength / length);
    }

    return 0.0f;
}

void Region::handleClassMessage (ClassMessageBroadcaster* sender, int code)
{
    if (code != classMessage::moved)
    {
        sendClassMessage (classMessage::gestureEnded);
        return;
    }

    const auto m = getMinimumFraction();

    // A start at 0.2 with fraction 0.1 keeps the end from going below 0.3; the end likewise caps
    // the start.
    if (sender == static_cast<ClassMessageBroadcaster*> (&start))
        end.setMinimum (start.getPosition() + m);
    else if (sender == static_cast<ClassMessageBroadcaster*> (&end))
        start.setMaximum (end.getPosition() - m);
    else
        return;

    sendChangeMessage();
    sendClassMessage (classMessage::moved);
    regionChanged();
}

void Region::setStart (bool clampToRange, float newStart)
{
    start.setPosition (clampToRange, newStart);
}

void Region::setLength (bool clampToRange, float length)
{
    if (auto* p = part.get())
    {
        const auto partLength = p->getLength();
        if (partLength != 0.0)
            length = juce::jmax (length, (float) minimumLength / (float) partLength);
    }

    end.setPosition (clampToRange, start.getPosition() + length);
}

void Region::setRange (bool clampToRange, float newStart, float length)
{
    skipNextMessages (1);
    // The start moves first so setLength measures from its new place.
    start.setPosition (clampToRange, newStart);
    setLength (clampToRange, length);
}

void Region::moveStartTo (float newStart)
{
    const auto len = getLength();
    const auto lo = (float) start.getMinimum();
    const auto hi = (float) end.getMaximum();
    // With length 0.3 and limits 0 and 1, a start of 0.9 becomes 0.7 so the end stays at 1; a
    // start below 0 becomes 0.
    const auto s = lo > newStart ? lo : juce::jmin (hi - len, newStart);
    setRange (true, s, len);
}

int Region::getLengthInPart() const
{
    // For example 0.25 of 1001 frames gives 250.
    if (auto* p = part.get())
        return (int) ((end.getPosition() - start.getPosition()) * p->getLength());

    return 0;
}

void Region::copyFrom (const Region& other)
{
    name = other.name;
    // Unclamped, so a restored state is taken as saved even past current limits; the length is
    // still raised to the minimum.
    setRange (false, (float) other.start.getPosition(), (float) (other.end.getPosition() - other.start.getPosition()));
}
} // namespace vesk
