#pragma once

#include "framework/objects/PropertySource.h"
#include "framework/objects/SimpleNamableObject.h"
#include "framework/objects/XmlAble.h"
#include "parameters/OnOffParameter.h"
#include "parameters/SimpleParameter.h"

namespace vesk
{
// One set of oversampling settings ("ratio" 1x..64x, filter "type" polyphase or linear phase,
// and a minimum oversampled rate "minRate"), turned into the numbers the converters use: the count
// of 2x stages, the integer factor and the filter mode. Its listeners (the converters and the
// element that owns it) hear every change of these numbers and of the host rate.
//
// With its "sync" switch on, renderers attached to it use the oversampler it is linked to.
//
// Two locks: the block lock (getLock), which whoever renders with these settings holds for each
// block, and a listener lock that serialises notifications and registration. Listeners are told
// under the listener lock only, so they build new filters and buffers without holding up a block,
// and take the block lock just to exchange the result in.
class MultiOverSampler : public XmlAble,
                         public PropertySource,
                         public Parameter::Listener,
                         public virtual SimpleNamableObject
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sampleRateChanged (double oversampledRate, double baseRate) = 0;
        virtual void forwardNotification() {}
    };

    class Renderer;

    static const juce::String ClassName;

    explicit MultiOverSampler (int firLengthPerFactor);
    ~MultiOverSampler() override;

    // Stores the host rate and tells every listener.
    void setSampleRate (double baseRate);

    // Recomputes stage count, factor and mode, applying the minimum-rate rule while a host rate
    // is known, and tells every listener.
    void updateOversampling();

    // Tells every listener the current rates.
    void notifyListeners();

    // Registration is serialised with the notifications.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Links to another oversampler (null: unlinks); "sync" is then shown as "same as: " + its name.
    void linkTo (MultiOverSampler* other);
    MultiOverSampler* getLink() const { return link.get(); }

    // "type" rounded, ties to even: 0 polyphase, 1 linear phase.
    virtual int getMode() const;

    // The latency the linear-phase filters add, in base-rate frames: the FIR length per factor
    // with at least one stage in linear-phase mode, else 0.
    int getLatency() const;

    int getStageCount() const noexcept { return stageCount; }
    int getFactor() const noexcept { return factor; }
    int getFilterMode() const noexcept { return mode; }
    int getFirLengthPerFactor() const noexcept { return firLengthPerFactor; }
    double getBaseRate() const noexcept { return baseRate; }

    // The rate the converters really make: 2^stages × base for the half-band cascade,
    // factor × base for the linear-phase filters.
    double getOversampledRate() const noexcept;

    // The block lock: held while a block is rendered with these settings, and by listeners while
    // they exchange new settings in.
    juce::CriticalSection& getLock() noexcept { return lock; }

    SimpleParameter& getRatioParameter() noexcept { return ratio; }
    SimpleParameter& getTypeParameter() noexcept { return type; }
    SimpleParameter& getMinRateParameter() noexcept { return minRate; }
    OnOffParameter& getSyncParameter() noexcept { return sync; }

    void parameterChanged (Parameter* changed) override;

    juce::String getPropertySectionName() override;
    // Rows for "sync" (only while linked to a living oversampler), "ratio", "type" and "minRate".
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    juce::String getClassTag() const override;
    void saveMembers (juce::XmlElement* element, int mode) override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;

private:
    void tellListeners();

    SimpleParameter ratio;
    SimpleParameter type;
    SimpleParameter minRate;
    OnOffParameter sync;
    juce::CriticalSection lock;
    juce::CriticalSection listenerLock;
    juce::Array<Listener*> listeners;
    int stageCount = 0;
    int factor = 1;
    int mode = 1;
    int firLengthPerFactor;
    double baseRate = 0.0;
    juce::WeakReference<MultiOverSampler> link;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiOverSampler)
    JUCE_DECLARE_NON_COPYABLE (MultiOverSampler)
};
} // namespace vesk
