/*
 * Carries an effect's audio between a host buffer's channels and the element's stereo double-pair
 * frames. Each block path reads channels into frames, upsamples them through a renderer of the
 * oversampler in use, lets the subclass's processBlock change them in place and downsamples them
 * back; processAudioBuffer also mixes in a scaled, delayed dry copy. setSampleRate must run before
 * any block, because it sizes the state, the per-frame parameter values, the renderers and every
 * work buffer. Oversampler notifications later grow the buffers, with new storage taken outside
 * the realtime oversampler's lock and exchanged in under it. The rest handles saving, restoring,
 * trashing, moving elements within a chain and what views and dependents are told.
 */
#include "dsp/MultiFXChainElement.h"

#include "framework/objects/AsciiNames.h"
#include "dsp/MultiFXChain.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"

#include "framework/objects/TrashList.h"
#include "frame/Translate.h"
#include "parameters/ModulationConnection.h"
#include "parameters/ModulationSource.h"
#include "parameters/MuteSoloItem.h"

#include <algorithm>
#include <cmath>

namespace vesk
{
namespace
{
// FIR length per oversampling factor, given to both oversamplers.
constexpr int firLengthPerFactor = 48;

// Resizes frames to n and stores each frame's channels in swapped order: the second channel goes
// to first(), the first channel to second().
void readPair (AlignedBuffer& frames, const float* firstChannel, const float* secondChannel, int n)
{
    frames.setSize (n);
    for (int i = 0; i < n; ++i)
        frames[i] = DoublePair (static_cast<double> (secondChannel[i]), static_cast<double> (firstChannel[i]));
}

void writePair (const AlignedBuffer& frames, float* firstChannel, float* secondChannel, int n)
{
    // Writing stops at the frames held, so a short buffer never reads past its end.
    n = std::min (n, frames.size());
    for (int i = 0; i < n; ++i)
    {
        firstChannel[i] = static_cast<float> (frames[i].second());
        secondChannel[i] = static_cast<float> (frames[i].first()); // with one channel: this one stays
    }
}
} // namespace

const juce::String MultiFXChainElement::ClassName ("MultiFXChainElement");

// A negative state size becomes 0, so reset fills nothing.
MultiFXChainElement::MultiFXChainElement (int stateSizeToUse)
    : dry ("dry", 0.0, 0.0, 1.0),
      mono ("mono", false),
      realtimeOversampler (firLengthPerFactor),
      offlineOversampler (firLengthPerFactor),
      stateSize (std::max (0, stateSizeToUse))
{
    parameters.setName ("parameters");

    mono.setDisplayName ("signal is mono");
    mono.setDescription (Translate::getText ("shared", "signalIsMono"));

    realtimeOversampler.SimpleNamableObject::setName ("realtime oversampling", false);
    offlineOversampler.SimpleNamableObject::setName ("offline oversampling", false);
    offlineOversampler.linkTo (&realtimeOversampler);
    offlineOversampler.setTypeName ("offline");

    dry.setDisplayName ("dry through");
    dry.setDescription (Translate::getText ("shared", "dryThrough"));
    dry.setIconName ("dry");

    // offline starts true, so this call really switches over: the element listens to the realtime
    // oversampler. No renderer exists yet, so there is nothing to attach.
    setChannelCounts (2, 2);
    setOffline (false);

    // After the element has registered with the oversampler: see setOffline.
    renderers.add (new MultiOverSampler::Renderer (realtimeOversampler));
}

MultiFXChainElement::~MultiFXChainElement()
{
    // The weak-reference master is cleared before the renderers go, and the element stops
    // listening to both oversamplers last.
    parameters.clearWithoutDeleting();
    masterReference.clear();
    renderers.clear();
    realtimeOversampler.removeListener (this);
    offlineOversampler.removeListener (this);
}

//==============================================================================
juce::String MultiFXChainElement::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void MultiFXChainElement::saveMembers (juce::XmlElement* element, int mode)
{
    if (element == nullptr)
        return;

    // Saving writes mono and dry before the item's own members, while restoring reads the item
    // first; each member finds its own entry either way.
    mono.addToContainerXml (element, mode, {});
    dry.addToContainerXml (element, mode, {});
    AudioItem::saveMembers (element, mode);
    realtimeOversampler.addToXml (element, mode);
    offlineOversampler.addToXml (element, mode);
    parameters.createXml (element, mode);

    // The extra members are visited last to first.
    for (int i = extraXmlMembers.size(); --i >= 0;)
        extraXmlMembers.getUnchecked (i)->addToXml (element, mode);
}

void MultiFXChainElement::restoreMembers (juce::XmlElement* element, int mode, VeskHistory* history)
{
    if (element == nullptr)
        return;

    AudioItem::restoreMembers (element, mode, history);
    realtimeOversampler.restoreFromParent (element, mode, history);
    offlineOversampler.restoreFromParent (element, mode, history);
    mono.restoreFromContainerXml (element, mode, history, {});
    dry.restoreFromContainerXml (element, mode, history, {});
    parameters.restoreFromXml (element, mode, history);

    for (int i = extraXmlMembers.size(); --i >= 0;)
        extraXmlMembers.getUnchecked (i)->restoreFromParent (element, mode, history);
}

void MultiFXChainElement::aboutToBeTrashed (VeskHistory* history)
{
    AudioItem::aboutToBeTrashed (history);

    // Passing the history lets the connection removals be undone along with the trashing.
    for (int i = parameters.size(); --i >= 0;)
        if (auto* p = parameters.getParameter (i))
            p->removeAllConnections (history);
}

void MultiFXChainElement::setList (List* list)
{
    // A trash list gives no chain, and any other list that is not a MultiFXChain gives none
    // through the failed cast.
    chain = dynamic_cast<TrashList*> (list) != nullptr ? nullptr : dynamic_cast<MultiFXChain*> (list);
}

MultiFXChain* MultiFXChainElement::getChain() const
{
    // The weak reference yields null once the chain has been deleted.
    return dynamic_cast<MultiFXChain*> (chain.get());
}

bool MultiFXChainElement::isInterestedInDragSource (MarduneTreeItemDragAndDropComponent* payload)
{
    if (AudioItem::isInterestedInDragSource (payload))
        return true;

    auto* c = getChain();
    auto* chainItem = c != nullptr ? c->getChainItem() : nullptr;
    // The qualified call uses the audio item's own test for the chain item and skips any override
    // it has.
    return chainItem != nullptr && chainItem->AudioItem::isInterestedInDragSource (payload);
}

void MultiFXChainElement::itemDropped (int x, int y, MarduneTreeItemDragAndDropComponent* payload)
{
    if (payload == nullptr)
        return;

    const auto objects = payload->getObjects();
    if (objects.contains (static_cast<DraggableObject*> (this)))
    {
        AudioItem::itemDropped (x, y, payload);
        return;
    }

    auto* c = getChain();
    if (c == nullptr || ! c->isInterestedInDragSource (payload))
        return;

    MultiFXChainElement* dropped = nullptr;
    // Walks back from the end and stops at the first element it finds, so the last element in the
    // payload is the one that moves.
    for (int i = objects.size(); --i >= 0 && dropped == nullptr;)
        dropped = dynamic_cast<MultiFXChainElement*> (objects.getUnchecked (i));

    // Only an element a list owns changes hands: one in no list belongs to whoever made it, and
    // a chain taking it in would delete it a second time.
    auto* list = getList();
    if (dropped == nullptr || list == nullptr || dropped->getList() == nullptr)
        return;

    // The clamp keeps the index valid: if this element is missing from its list, indexOf gives -1
    // and the index becomes 0. With this element third in a list of three, the index is 2.
    const int index = juce::jlimit (0, juce::jmax (0, list->size() - 1), list->indexOf (this));
    dropped->moveToList (list, index, false, nullptr);
}

//==============================================================================
void MultiFXChainElement::passModulationContext()
{
    for (int i = modulationTargets.size(); --i >= 0;)
        modulationTargets.getUnchecked (i)->reattach (*this);
}

int MultiFXChainElement::getLatency()
{
    // Only the oversampler in use adds latency.
    return oversamplerInUse().getLatency();
}

juce::Array<Parameter*> MultiFXChainElement::getToolbarParameters()
{
    auto all = getParameters();
    // Keeps at most the first five parameters; a shorter list stays whole.
    all.removeRange (5, all.size());
    return all;
}

juce::StringArray MultiFXChainElement::getSlotNames() const
{
    return { "waveView" };
}

void MultiFXChainElement::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Passes any change from a watched broadcaster on to this element's own listeners.
    sendChangeMessage();
}

juce::Array<ModulationConnection*> MultiFXChainElement::getModulationConnections()
{
    juce::Array<ModulationConnection*> result;

    // A connection applied to several targets is listed once.
    for (int t = modulationTargets.size(); --t >= 0;)
    {
        const auto& connections = modulationTargets.getUnchecked (t)->appliedConnections;

        for (int c = connections.size(); --c >= 0;)
            result.addIfNotAlreadyThere (connections.getUnchecked (c));
    }

    return result;
}

juce::String MultiFXChainElement::getPropertySectionName()
{
    return SimpleNamableObject::getName();
}

juce::Array<Parameter*> MultiFXChainElement::getParameters()
{
    return parameters.getParameters();
}

std::vector<NamedParameterGroup> MultiFXChainElement::getParameterGroups()
{
    return { NamedParameterGroup { {}, getParameters() } };
}

void MultiFXChainElement::notifyDependents()
{
    for (int i = dependents.size(); --i >= 0;)
        dependents.getUnchecked (i)->elementChanged();
}

//==============================================================================
void MultiFXChainElement::setSampleRate (int blockSize, double newSampleRate)
{
    // A negative block size counts as 0, which also makes reserveOversampledBuffers do nothing.
    sampleRate = newSampleRate;
    maxBlockSize = std::max (0, blockSize);

    const int numParameters = parameters.size();
    // The table only grows, so entries for parameters that were removed stay unused.
    if (static_cast<int> (neutralStarts.size()) < numParameters)
        neutralStarts.resize (static_cast<size_t> (numParameters), 0.0f);

    state.setSize (stateSize);

    for (int i = numParameters; --i >= 0;)
    {
        if (auto* p = parameters.getParameter (i))
        {
            // Additive parameters start from 0 and multiplicative ones from 1, so each starts at
            // its base value before any modulation.
            neutralStarts[static_cast<size_t> (i)] = p->addsToBase() ? 0.0f : 1.0f;
            p->setNumValues (maxBlockSize); // room for a block's values, made here and not per block
        }
    }

    // reset is virtual, so a subclass writes its own start values into the new state.
    reset (state.data());

    // The targets and their connections get the flag false, in a chain or not: no chain has a
    // flag of its own to pass on.
    for (int i = modulationTargets.size(); --i >= 0;)
        modulationTargets.getUnchecked (i)->setFlagWithConnections (false);

    stereoFrames.reserve (maxBlockSize);
    prepareRenderers();
}

void MultiFXChainElement::prepareRenderers()
{
    // One renderer and one buffer pair per channel, counted by the larger of the input and output
    // counts; with 2 and 2, a second renderer joins the constructor's one.
    const int n = std::max (numInputs, numOutputs);

    // Renderers already present keep their oversampler; new ones attach to the one in use.
    while (renderers.size() < n)
        renderers.add (new MultiOverSampler::Renderer (oversamplerInUse()));

    while (static_cast<int> (oversampledBuffers.size()) < n)
        oversampledBuffers.emplace_back();
    while (static_cast<int> (baseRateBuffers.size()) < n)
        baseRateBuffers.emplace_back();

    for (auto* r : renderers)
        r->setMaximumBlockSize (maxBlockSize);

    realtimeOversampler.setSampleRate (sampleRate);
    offlineOversampler.setSampleRate (sampleRate);
    // Sized for the larger of the factor and 2^stages: with 3 stages and 512-frame blocks, 8 x 512
    // = 4096 frames.
    reserveOversampledBuffers (std::max (realtimeOversampler.getFactor(), 1 << realtimeOversampler.getStageCount()));
}

void MultiFXChainElement::sampleRateChanged (double oversampledRate, double baseRate)
{
    if (baseRate > 0.0)
        reserveOversampledBuffers (static_cast<int> (std::ceil (oversampledRate / baseRate)));
}

void MultiFXChainElement::reserveOversampledBuffers (int factor)
{
    // Before the first setSampleRate there is no block size, so nothing is reserved.
    if (maxBlockSize <= 0)
        return;

    const int frames = maxBlockSize * std::max (1, factor);

    // With no stages the buffers exchange storage, so both sides of each pair need room for both.
    std::vector<AlignedBuffer*> buffers { &dryBuffer, &stereoFrames, &stereoOversampled };
    for (auto& b : baseRateBuffers)
        buffers.push_back (&b);
    for (auto& b : oversampledBuffers)
        buffers.push_back (&b);

    // Larger storage is taken here, while blocks go on with the old; the block lock is held only
    // to read the capacities and to exchange storage, and the old storage is released after it.
    // A block exchanges storage between its buffers (a renderer without stages swaps its input
    // and output), so the capacities are read under the lock, and the new storage goes to
    // whichever buffers are still short when it is exchanged in. The buffers' contents last one
    // block only, so none is carried over.
    int shortBuffers = 0;
    {
        const juce::ScopedLock sl (realtimeOversampler.getLock());
        for (auto* b : buffers)
            if (b->capacity() < frames)
                ++shortBuffers;
    }

    if (shortBuffers == 0)
        return;

    std::vector<AlignedBuffer> larger (static_cast<size_t> (shortBuffers));
    for (auto& b : larger)
        b.reserve (frames);

    const juce::ScopedLock sl (realtimeOversampler.getLock());
    auto next = larger.begin();
    // A buffer that grew between the two locks is skipped, and the guard stops once the prepared
    // storage runs out.
    for (auto* b : buffers)
        if (b->capacity() < frames && next != larger.end())
            b->swapContents (*next++);
}

void MultiFXChainElement::setOffline (bool shouldBeOffline)
{
    // Repeating the current mode does nothing, so no listener is registered twice.
    if (shouldBeOffline == offline)
        return;

    offline = shouldBeOffline;
    auto& inUse = oversamplerInUse();
    auto& other = offline ? realtimeOversampler : offlineOversampler;

    // The element registers before its renderers, so that it hears of a change first: its
    // buffers grow before any renderer exchanges in settings that need them, and a block in
    // between renders whole with a renderer's previous settings.
    other.removeListener (this);
    inUse.addListener (this);

    for (auto* r : renderers)
        r->attach (&inUse);

    // Announces the in-use oversampler's settings, so its listeners see them at once.
    inUse.notifyListeners();
}

void MultiFXChainElement::reset (DoublePair* s)
{
    // Only stateSize pairs are zeroed, which is the size setSampleRate gave the state.
    if (s != nullptr)
        std::fill (s, s + stateSize, DoublePair::zero());
}

// An odd input count or the mono switch makes each channel its own frame source; 3 inputs are
// never stereo.
bool MultiFXChainElement::isInputStereo() { return numInputs % 2 == 0 && ! mono.isOn(); }
bool MultiFXChainElement::isOutputStereo() { return numOutputs % 2 == 0; }

void MultiFXChainElement::setChannelCounts (int inputs, int outputs)
{
    numInputs = std::max (0, inputs);
    numOutputs = std::max (0, outputs);
}

int MultiFXChainElement::getDryDelay (double, double) { return 0; }

int MultiFXChainElement::processBlock (AlignedBuffer&, DoublePair*) { return 0; }

//==============================================================================
void MultiFXChainElement::evaluateModulation (int n)
{
    for (int i = parameters.size(); --i >= 0;)
    {
        auto* p = parameters.getParameter (i);

        if (p == nullptr)
            continue;

        p->setNumValues (n);
        double* values = p->getValues();
        // A parameter added after the last setSampleRate has no entry and starts from 0.
        const float neutral = i < static_cast<int> (neutralStarts.size()) ? neutralStarts[static_cast<size_t> (i)] : 0.0f;
        const float base = p->getValueCopy();
        // With base 0.5, both kinds start at 0.5: 0 + 0.5 for additive, 1 × 0.5 for
        // multiplicative.
        const double start = p->addsToBase() ? neutral + base : neutral * base;
        std::fill (values, values + n, start);

        const auto& connections = p->appliedConnections;

        for (int c = connections.size(); --c >= 0;)
        {
            auto* connection = connections.getUnchecked (c);
            auto* source = connection->getSource();
            auto* muteSolo = dynamic_cast<MuteSoloItem*> (source);
            const double* signal = connection->getSignal();

            // Connections from muted mute/solo sources, or with no signal, leave the values
            // unchanged.
            if ((muteSolo != nullptr && muteSolo->isMuted()) || signal == nullptr || n == 0)
                continue;

            const float amount = static_cast<float> (connection->getAmount().getValue());

            if (p->addsModulations())
            {
                // Additive: a value of 0.5 with amount 0.2 and signal 0.5 becomes 0.6.
                for (int k = 0; k < n; ++k)
                    values[k] += signal[k] * amount;
            }
            else
            {
                // Multiplicative: the value is scaled by keep + signal × amount; with scale 1 and
                // amount 0.5, a signal of 1 keeps the value and a signal of 0 halves it.
                const float keep = 1.0f - amount / p->getModulationScale();
                for (int k = 0; k < n; ++k)
                    values[k] = values[k] * keep + values[k] * signal[k] * amount;
            }
        }
    }
}

void MultiFXChainElement::processAudioBuffer (juce::AudioSampleBuffer& buffer)
{
    // Every block path takes the realtime lock and then the offline one, in the same order, so
    // buffer storage cannot be exchanged mid-block.
    const juce::ScopedLock realtimeLock (realtimeOversampler.getLock());
    const juce::ScopedLock offlineLock (offlineOversampler.getLock());

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // Only as many channel groups as there are both renderers and buffers are handled.
    const int pairs = std::min (renderers.size(), static_cast<int> (baseRateBuffers.size()));

    if (pairs == 0 || oversampledBuffers.empty())
        return;

    const int inStep = isInputStereo() ? 2 : 1;

    // k counts the groups and c is each group's first channel: stereo reads channels 0 and 1, then
    // 2 and 3. For mono, second equals c, so one channel fills both halves of each frame.
    for (int k = 0, c = 0; c < numInputs && k < pairs; ++k, c = k * inStep)
    {
        const int second = c + inStep - 1;
        // A group that would run past the buffer's channels ends the loop.
        if (second >= channels)
            break;

        readPair (baseRateBuffers[static_cast<size_t> (k)], buffer.getReadPointer (c), buffer.getReadPointer (second), n);
        renderers.getUnchecked (k)->upsample (baseRateBuffers[static_cast<size_t> (k)], oversampledBuffers[static_cast<size_t> (k)]);
    }

    // Only the first group's frames are processed and mixed; any other group is upsampled and
    // downsampled unchanged.
    auto& processed = oversampledBuffers.front();

    // Read once: a dry amount that changed between the two uses below would mix in a dry copy
    // this block never made.
    const double dryAmount = dry.getValue();

    if (dryAmount != 0.0)
    {
        // Copied before processBlock, so the dry buffer holds the unprocessed signal scaled by the
        // dry amount.
        dryBuffer.copyFrom (processed);
        for (auto& f : dryBuffer)
            f *= dryAmount;
    }

    processBlock (processed, state.data());

    if (dryAmount != 0.0)
    {
        const int delay = std::max (0, getDryDelay (dryAmount, 0.0));

        if (delay != dryDelayLength)
        {
            dryDelayLength = delay;
            dryDelayLine.setSize (delay);
            dryDelayLine.clear();
            dryDelayPosition = 0; // a new length restarts the line, inside its bounds
        }

        if (delay != 0)
        {
            for (auto& f : dryBuffer)
            {
                // Each frame goes into the line and the one stored delay frames earlier comes out;
                // the line starts as zeros, so a 3-frame delay returns silence for the first three
                // frames.
                std::swap (f, dryDelayLine[dryDelayPosition]);
                dryDelayPosition = (dryDelayPosition + 1) % delay;
            }
        }

        // Mixing stops at the shorter of the two buffers.
        const int frames = std::min (dryBuffer.size(), processed.size());
        for (int i = 0; i < frames; ++i)
            processed[i] += dryBuffer[i];
    }

    const int outStep = isOutputStereo() ? 2 : 1;

    for (int k = 0, c = 0; c < numOutputs && k < pairs; ++k, c = k * outStep)
    {
        const int second = c + outStep - 1;
        if (second >= channels)
            break;

        auto& base = baseRateBuffers[static_cast<size_t> (k)];
        // The base buffer is sized to the block before the renderer downsamples into it.
        base.setSize (n);
        renderers.getUnchecked (k)->downsample (oversampledBuffers[static_cast<size_t> (k)], base);
        writePair (base, buffer.getWritePointer (c), buffer.getWritePointer (second), n);
    }
}

void MultiFXChainElement::processStereoBuffer (MultiClientAudioSampleBuffer<float>& buffer, DoublePair* s)
{
    const juce::ScopedLock realtimeLock (realtimeOversampler.getLock());
    const juce::ScopedLock offlineLock (offlineOversampler.getLock());

    auto* left = buffer.getRecord (0);
    auto* right = buffer.getRecord (1);

    if (left == nullptr || right == nullptr || left->data == nullptr || right->data == nullptr || renderers.isEmpty())
        return;

    // Works on the fewest frames that the buffer and both records hold.
    const int n = std::min ({ buffer.getSize(), left->length, right->length });
    readPair (stereoFrames, left->data, right->data, n);

    // The client-buffer paths use only the first renderer and mix in no dry signal.
    auto* renderer = renderers.getUnchecked (0);
    renderer->upsample (stereoFrames, stereoOversampled);
    // Uses the caller's state, so the same element can filter with state that the caller keeps.
    processBlock (stereoOversampled, s);
    // Resized to n so the downsampled output matches the input length.
    stereoFrames.setSize (n);
    renderer->downsample (stereoOversampled, stereoFrames);
    writePair (stereoFrames, left->data, right->data, n);
}

void MultiFXChainElement::processStereoBufferModulated (MultiClientAudioSampleBuffer<float>& buffer)
{
    // The per-frame values are filled before processBlock reads them.
    evaluateModulation (buffer.getSize());
    processStereoBuffer (buffer, state.data());
}

void MultiFXChainElement::processPairsModulated (AlignedBuffer& frames)
{
    const juce::ScopedLock realtimeLock (realtimeOversampler.getLock());
    const juce::ScopedLock offlineLock (offlineOversampler.getLock());

    if (renderers.isEmpty())
        return;

    // The length is taken first, because the frames are overwritten in place and resized back to
    // it.
    const int n = frames.size();
    evaluateModulation (n);

    auto* renderer = renderers.getUnchecked (0);
    renderer->upsample (frames, stereoOversampled);
    processBlock (stereoOversampled, state.data());
    frames.setSize (n);
    renderer->downsample (stereoOversampled, frames);
}
} // namespace vesk
