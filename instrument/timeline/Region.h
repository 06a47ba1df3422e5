#pragma once

#include "framework/objects/ClassMessageBroadcaster.h"
#include "instrument/timeline/CopyableObject.h"
#include "instrument/timeline/Marker.h"

namespace vesk
{
class Loop;
class Part;

// A span between its own start and end marker. Clamped moves of one end keep the span at
// least minimumLength (in part units) long. Class message 0 follows every marker move, 1 is
// relayed for any other code (the views send it when a drag ends).
class Region : public ClassMessageBroadcaster,
               public ClassMessageListener,
               public juce::ChangeListener,
               public juce::ChangeBroadcaster,
               public CopyableObject<Region>
{
public:
    Region();
    explicit Region (Part* part);
    ~Region() override;

    void handleClassMessage (ClassMessageBroadcaster* sender, int code) override;
    // The markers' moves reach the region as class messages; their change messages need nothing.
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Binds the region and its markers to a part (null unbinds them and sends class message 0).
    // Binding swallows the region's next class message.
    void setPart (Part* newPart);
    Part* getPart() const { return part.get(); }

    void setStart (bool clampToRange, float start);
    // Moves the end to start + length (raised to the minimum length).
    void setLength (bool clampToRange, float length);
    // Moves both ends; listeners hear one class message for the two moves.
    void setRange (bool clampToRange, float start, float length);
    // Moves the region keeping its length, within the outer limits.
    void moveStartTo (float start);

    float getStart() const { return (float) start.getPosition(); }
    float getLength() const { return (float) (end.getPosition() - start.getPosition()); }
    // The length in part units, truncated; 0 without a part.
    virtual int getLengthInPart() const;

    StartMarker& getStartMarker() { return start; }
    EndMarker& getEndMarker() { return end; }
    const juce::String& getName() const { return name; }
    bool isEnabled() const { return enabled; }
    Loop* getOwner() const { return owner; }

    void copyFrom (const Region& other) override;
    // Hook after every marker move.
    virtual void regionChanged() {}
    virtual juce::String getXmlTag() const { return "region"; }

    float highlight = 0.0f;
    bool enabled = true;
    double minimumLength = 0.0;

private:
    friend class Loop;

    float getMinimumFraction() const;

    juce::String name;
    Loop* owner = nullptr;
    juce::WeakReference<Part> part;
    StartMarker start;
    EndMarker end;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Region)
    JUCE_DECLARE_NON_COPYABLE (Region)
};
} // namespace vesk
