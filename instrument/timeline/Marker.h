#pragma once

#include "framework/objects/ClassMessageBroadcaster.h"
#include "framework/objects/XmlAble.h"
#include "instrument/timeline/CopyableObject.h"
#include "parameters/SimpleParameter.h"

namespace vesk
{
class Loop;
class Part;

// A position inside a part, normalised from 0.0 (its start) to 1.0 (its end), held as the value
// of a parameter. Moves go through setPosition, which may snap through the part and clamp to
// the marker's limits (a region moves those limits). A move sends class message 0 at once and
// a change message later.
class Marker : public ClassMessageBroadcaster,
               public CopyableObject<Marker>,
               public SimpleParameter,
               public virtual XmlAble
{
public:
    explicit Marker (const juce::String& name = {});
    Marker (Part* part, const juce::String& name);
    ~Marker() override;

    // Moves the marker; answers whether the position changed. With snapToPart set, the part
    // snaps the position (a part that finds nothing to snap to leaves it where it was); with
    // clampToRange set, the position is kept within the limits.
    bool setPosition (bool clampToRange, double position);
    double getPosition() const { return getValue(); }

    // The position in part units while the part exists, else the normalised position.
    double getPositionInPart() const;

    void setPart (Part* newPart);
    Part* getPart() const;
    Loop* getLoop() const;

    void setVisible (bool shouldBeVisible);
    bool isVisible() const { return visible; }

    void copyFrom (const Marker& other) override;

    // Saved as an element "marker" with "type", "id", then the parameter's "name" and "value".
    juce::String getTagName() const override;
    juce::String getClassTag() const override;

    // Set by the marker view during drags and to keep undo records off.
    bool snapToPart = false;
    bool undoable = true;

private:
    friend class Loop;

    bool visible = true;
    juce::WeakReference<Part> part;
    juce::WeakReference<Loop> loop;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Marker)
    JUCE_DECLARE_NON_COPYABLE (Marker)
};

// The start of a region; its partner is the region's end.
class StartMarker : public Marker
{
public:
    StartMarker() = default;
    virtual double getPartnerPosition() const;

private:
    friend class Region;
    Marker* partner = nullptr;
};

// The end of a region; its partner is the region's start.
class EndMarker : public Marker
{
public:
    EndMarker() = default;
    virtual double getPartnerPosition() const;

private:
    friend class Region;
    Marker* partner = nullptr;
};
} // namespace vesk
