#include "instrument/timeline/Marker.h"

#include "instrument/timeline/Loop.h"
#include "instrument/timeline/Part.h"

namespace vesk
{
Marker::Marker (const juce::String& name)
    : SimpleParameter (name, 0.0, 1.0, 0.0)
{
    // Clamping belongs to setPosition, whose limits regions move.
    setClampToRange (false);
}

Marker::Marker (Part* p, const juce::String& name)
    : Marker (name)
{
    part = p;
}

Marker::~Marker()
{
    if (auto* l = loop.get())
        l->removeMarker (this, false);

    masterReference.clear();
}

bool Marker::setPosition (bool clampToRange, double position)
{
    if (snapToPart)
    {
        if (auto* p = part.get())
        {
            const auto length = p->getLength();
            if (length != 0.0)
            {
                // A part without a place to snap to answers a negative position: the marker
                // then stays where the user put it.
                const auto snapped = p->snap (position * length);
                if (snapped >= 0.0)
                    position = snapped / length;
            }
        }
    }

    if (clampToRange)
    {
        const auto lo = getMinimum();
        const auto hi = getMaximum();
        position = lo > position ? lo : juce::jmin (hi, position);
    }

    if (position == getValue())
        return false;

    setValue (nullptr, juce::String(), true, position);
    sendClassMessage (classMessage::moved);
    sendChangeMessage();
    return true;
}

double Marker::getPositionInPart() const
{
    if (auto* p = part.get())
        return getPosition() * p->getLength();

    return getPosition();
}

void Marker::setPart (Part* newPart)
{
    part = newPart;
}

Part* Marker::getPart() const
{
    return part.get();
}

Loop* Marker::getLoop() const
{
    return loop.get();
}

void Marker::setVisible (bool shouldBeVisible)
{
    visible = shouldBeVisible;
    sendChangeMessage();
}

void Marker::copyFrom (const Marker& other)
{
    setPosition (true, other.getPosition());
}

juce::String Marker::getClassTag() const
{
    return "marker";
}

// A marker is saved under its own tag, not under the parameter's (its name + "parameter").
juce::String Marker::getTagName() const
{
    return "marker";
}

double StartMarker::getPartnerPosition() const
{
    return partner != nullptr ? partner->getPosition() : 0.0;
}

double EndMarker::getPartnerPosition() const
{
    return partner != nullptr ? partner->getPosition() : 0.0;
}
} // namespace vesk
