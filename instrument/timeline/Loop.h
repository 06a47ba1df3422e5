#pragma once

#include "framework/objects/ClassMessageBroadcaster.h"
#include "instrument/timeline/Marker.h"
#include "instrument/timeline/Part.h"
#include "instrument/timeline/Region.h"

namespace vesk
{
// Hears what the user selects in a loop's view.
class LoopListener
{
public:
    // A range was dragged out.
    virtual void loopRangeSelected (double, double) {}
    // A position was double-clicked.
    virtual void loopPositionSelected (double) {}
    // The mouse was released over a marker view.
    virtual void markerReleased (Marker*, const juce::MouseEvent&) {}
    // Extra drawing for a region view.
    virtual void paintRegion (Region*, juce::Graphics&, const juce::Rectangle<int>&) {}

    virtual ~LoopListener() = default;
};

// A part holding markers and regions over a parent part, whose length it takes.
// Markers and regions that the loop creates itself (addMarker with a position, restoreFromXml)
// belong to it and are deleted with it; those added from outside belong to their owners.
class Loop : public Part,
             public virtual juce::ChangeBroadcaster,
             public ClassMessageBroadcaster,
             public ClassMessageListener,
             public juce::AsyncUpdater
{
public:
    explicit Loop (Part* parent = nullptr);
    ~Loop() override;

    // The parent's length while it exists, else 0.
    double getLength() const override;

    // A loop stands in no arrangement: it makes no item.
    std::unique_ptr<ArrangementItem> newArrangementItem() override;

    // A new marker of this loop at the position (clamped); no change message.
    Marker* addMarker (double position);
    // Holds the marker (once) and links it to this loop; a change message follows.
    void addMarker (Marker* marker);
    void addRegion (Region* region);
    // Removes the region (and deletes it when asked); a change message follows in any case.
    void removeRegion (Region* region, bool deleteIt);
    // Removes a held marker (and deletes it when asked); nothing for a marker not held.
    void removeMarker (Marker* marker, bool deleteIt);

    // Listeners are told last registered first.
    void addLoopListener (LoopListener* listener) { listeners.add (listener); }
    const juce::Array<LoopListener*>& getLoopListeners() const { return listeners; }
    void sendRangeSelected (double start, double end);
    void sendPositionSelected (double position);

    // Appends the markers ("marker" children with "position") and regions ("region" children
    // with "start" and "length") that the element describes.
    virtual void restoreFromXml (const juce::XmlElement& element);
    virtual juce::String getXmlTag() const { return "loop"; }

    void handleClassMessage (ClassMessageBroadcaster*, int) override {}
    void handleAsyncUpdate() override {}

    int getNumMarkers() const { return markers.size(); }
    Marker* getMarker (int index) const { return markers[index]; }
    int getNumRegions() const { return regions.size(); }
    Region* getRegion (int index) const { return regions[index]; }

    // The loop view that shows this loop; set and cleared by that view.
    juce::Component* view = nullptr;
    juce::XmlElement guistate { "guistate" };

private:
    juce::WeakReference<Part> parent;
    juce::Array<Region*> regions;
    juce::Array<Marker*> markers;
    juce::Array<LoopListener*> listeners;
    juce::OwnedArray<Region> ownRegions;
    juce::OwnedArray<Marker> ownMarkers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Loop)
    JUCE_DECLARE_NON_COPYABLE (Loop)
};
} // namespace vesk
