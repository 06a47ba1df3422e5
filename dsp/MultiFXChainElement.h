#pragma once

#include "dsp/MultiOverSamplerRenderer.h"
#include "frame/routing/AlignedBuffer.h"
#include "frame/routing/MultiClientAudioSampleBuffer.h"
#include "framework/gui/LayoutSlotSource.h"
#include "framework/objects/PropertySource.h"
#include "parameters/AudioItem.h"
#include "parameters/ModulationConnectionSource.h"
#include "parameters/ModulationInfo.h"
#include "parameters/ParameterList.h"
#include "parameters/PercentageParameter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vesk
{
class MultiFXChain;

// A named group of parameters, as views that show parameters in sections take them.
struct NamedParameterGroup
{
    juce::String name;
    juce::Array<Parameter*> parameters;
};

// The base of every effect that can stand in an effect chain: an audio item with a dry mix
// ("dry"), a mono switch ("mono"), the effect's own parameter list, two oversamplers (realtime
// and offline, the offline one linked to the realtime one) with a renderer per channel pair, and
// a small state array that the subclass's processBlock keeps between blocks.
//
// The block paths turn the caller's samples into stereo frames of double pairs (first double:
// the pair's second channel, second double: its first channel), carry them to the oversampled
// rate, hand them to processBlock, mix in the dry signal and carry them back. Every buffer they
// use is sized in setSampleRate (for blocks up to the block size given there) and when the
// oversampling settings change, so blocks of that size allocate nothing.
class MultiFXChainElement : public AudioItem,
                            public ModulationInfo,
                            public MultiOverSampler::Listener,
                            public virtual PropertySource,
                            public LayoutSlotSource,
                            public ModulationConnectionSource
{
public:
    static const juce::String ClassName;

    explicit MultiFXChainElement (int stateSize);
    ~MultiFXChainElement() override;

    //==============================================================================
    // Persistence and list behaviour.
    juce::String getClassTag() const override;
    void saveMembers (juce::XmlElement* element, int mode) override;
    void restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history) override;

    // Trashing removes the modulation connections of the element's parameters as well.
    void aboutToBeTrashed (VeskHistory* history) override;
    void onTrashed (bool, VeskHistory*) override {}

    // The element's list movements only decide its owning chain: the list it entered when that
    // is a chain, else none (a trash is never one).
    void movedToList (List* list) override { setList (list); }
    void setList (List* list);
    MultiFXChain* getChain() const;

    // Drags: the element wants a payload that an audio item of its kind, or its chain's own item,
    // would take. A drop of chain elements onto an element of a chain that takes the payload
    // moves the last of them to this element's place; a payload holding this very element is an
    // audio item's drop.
    bool isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload) override;
    void itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload) override;

    //==============================================================================
    // What the element offers its views and settings.
    virtual void passModulationContext();
    virtual int getLatency();
    virtual juce::Array<Parameter*> getToolbarParameters();
    juce::StringArray getSlotNames() const override;

    // The element's row in a chain list, owned by the caller.
    juce::Component* createComponent() override;
    // The element's editor (a grid of its parameters), owned by the caller; shown in the
    // "waveView" slot.
    virtual juce::Component* createEditor();
    // Deletes old (when given) and answers a new parameter row of the look's row height x 1.2,
    // owned by the caller.
    virtual juce::Component* createParameterRow (juce::Component* old);
    juce::Component* createSlotComponent() override { return createEditor(); }
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    virtual juce::Array<ModulationConnection*> getModulationConnections();
    juce::Array<ModulationConnection*> getConnections() override { return getModulationConnections(); }
    juce::String getPropertySectionName() override;
    // Rows for "mono", then "dry"; the caller owns them.
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;
    virtual juce::Array<Parameter*> getParameters();
    // One group, without a name, holding every parameter of getParameters.
    virtual std::vector<NamedParameterGroup> getParameterGroups();

    //==============================================================================
    // Objects that follow the element's processing set-up.
    class Dependent
    {
    public:
        virtual ~Dependent() = default;
        virtual void elementChanged() = 0;
    };

    void addDependent (Dependent* d) { dependents.addIfNotAlreadyThere (d); }
    void removeDependent (Dependent* d) { dependents.removeAllInstancesOf (d); }
    // Tells every dependent, the last added first.
    virtual void notifyDependents();
    void forwardNotification() override { notifyDependents(); }

    //==============================================================================
    // Processing.
    void prepare (int blockSize, double sampleRate) override { setSampleRate (blockSize, sampleRate); }
    virtual void setSampleRate (int blockSize, double sampleRate);
    virtual void prepareRenderers();
    void setOffline (bool shouldBeOffline);
    bool isOffline() const noexcept { return offline; }

    // Zeroes the state's pairs; subclasses fill in their own start values.
    virtual void reset (DoublePair* state);
    virtual bool isInputStereo();
    virtual bool isOutputStereo();
    virtual void setChannelCounts (int numInputs, int numOutputs);
    virtual int getNumInputs() { return numInputs; }
    virtual int getNumOutputs() { return numOutputs; }

    // The delay, in oversampled frames, that processBlock adds; the dry signal is delayed by it.
    virtual int getDryDelay (double dryAmount, double);

    // The subclass's processing of the oversampled frames, in place.
    virtual int processBlock (AlignedBuffer& frames, DoublePair* state);

    virtual void processAudioBuffer (juce::AudioSampleBuffer& buffer);
    virtual void processStereoBuffer (MultiClientAudioSampleBuffer<float>& buffer, DoublePair* state);
    virtual void processStereoBufferModulated (MultiClientAudioSampleBuffer<float>& buffer);
    virtual void processPairsModulated (AlignedBuffer& frames);

    // Resizes the per-frame values of the list's parameters for n frames and fills them with
    // each parameter's value combined with its modulation.
    void evaluateModulation (int numFrames);

    // The oversamplers hear nothing here; the element sizes its buffers for the new factor.
    void sampleRateChanged (double oversampledRate, double baseRate) override;

    //==============================================================================
    PercentageParameter& getDryParameter() noexcept { return dry; }
    OnOffParameter& getMonoParameter() noexcept { return mono; }
    ParameterList& getParameterList() noexcept { return parameters; }
    MultiOverSampler& getRealtimeOversampler() noexcept { return realtimeOversampler; }
    MultiOverSampler& getOfflineOversampler() noexcept { return offlineOversampler; }
    int getNumRenderers() const noexcept { return renderers.size(); }
    MultiOverSampler::Renderer* getRenderer (int index) const noexcept { return renderers[index]; }
    AlignedBuffer& getState() noexcept { return state; }
    double getSampleRate() const noexcept { return sampleRate; }

protected:
    PercentageParameter dry;
    OnOffParameter mono;
    ParameterList parameters;
    juce::Array<ModulationTarget*> modulationTargets;
    juce::Array<XmlAble*> extraXmlMembers;

private:
    MultiOverSampler& oversamplerInUse() noexcept { return offline ? offlineOversampler : realtimeOversampler; }
    void reserveOversampledBuffers (int factor);

    juce::WeakReference<AudioItemList> chain; // the owning chain, as the list it is
    juce::Array<Dependent*> dependents;
    MultiOverSampler realtimeOversampler;
    MultiOverSampler offlineOversampler;
    juce::OwnedArray<MultiOverSampler::Renderer> renderers;
    AlignedBuffer state;
    std::vector<float> neutralStarts;
    std::vector<AlignedBuffer> oversampledBuffers;
    std::vector<AlignedBuffer> baseRateBuffers;
    int numInputs = 2;
    int numOutputs = 2;
    AlignedBuffer dryDelayLine;
    int dryDelayLength = 0;
    int dryDelayPosition = 0;
    AlignedBuffer dryBuffer;
    AlignedBuffer stereoFrames, stereoOversampled; // the client-buffer paths' work buffers
    int stateSize;
    bool offline = true;
    double sampleRate = 0.0;
    int maxBlockSize = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MultiFXChainElement)
    JUCE_DECLARE_NON_COPYABLE (MultiFXChainElement)
};
} // namespace vesk
