#include "instrument/engine/ScratcherModule.h"


#include <cmath>

namespace vesk
{
namespace
{
constexpr int fourteenBitLowController = 33;

// One section's filter memory and tracked band values, held in locals while a block of frames
// runs, so they stay in registers rather than going through memory at every frame.
struct SectionMemory
{
    explicit SectionMemory (const SmoothedBiquadState& s) noexcept
        : x1 (*s.x1), x2 (*s.x2), y1 (*s.y1), y2 (*s.y2),
          w0 (s.w0), A (s.A), Q (s.Q), c (s.c), oneMinusC (s.oneMinusC)
    {
    }

    void storeTo (SmoothedBiquadState& s) const noexcept
    {
        *s.x1 = x1;
        *s.x2 = x2;
        *s.y1 = y1;
        *s.y2 = y2;
        s.w0 = w0;
        s.A = A;
        s.Q = Q;
    }

    DoublePair x1, x2, y1, y2;
    double w0, A, Q;
    const double c, oneMinusC;
};

bool allFinite (const float* data, int numFrames) noexcept
{
    bool finite = true;
    for (int i = 0; i < numFrames; ++i)
        finite &= std::isfinite (data[i]);
    return finite;
}

// One biquad step of a section on one stereo frame.
inline DoublePair biquadStep (SectionMemory& s, const BiquadCoefficients& k, DoublePair x) noexcept
{
    const DoublePair y = DoublePair::both (k.b1) * s.x1 + DoublePair::both (k.b0) * x
                       + DoublePair::both (k.b2) * s.x2 - DoublePair::both (k.a1) * s.y1
                       - DoublePair::both (k.a2) * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// While every tracked value is within 1 of the band's own, the section is settled: it takes the
// band's values and runs on the band's coefficients as they are.
inline bool settle (SectionMemory& s, const BiquadPeakEQCoeffs& band) noexcept
{
    const double w0 = band.getW0(), A = band.getA(), Q = band.getCalculatedQ();
    if ((int) (s.w0 - w0) == 0 && (int) (s.A - A) == 0 && (int) (s.Q - Q) == 0)
    {
        s.w0 = w0;
        s.A = A;
        s.Q = Q;
        return true;
    }
    return false;
}

// One biquad section on one stereo frame, with coefficients that glide while the band's settings
// move: settled, the band's coefficients are used as they are; otherwise the tracked values move
// a step towards the band's and the coefficients are computed from them.
inline DoublePair filterSection (SectionMemory& s, const BiquadPeakEQCoeffs& band, DoublePair x) noexcept
{
    if (settle (s, band))
        return biquadStep (s, band.getCoefficients(), x);

    s.A = s.A * s.oneMinusC + band.getA() * s.c;
    s.w0 = s.w0 * s.oneMinusC + band.getW0() * s.c;
    s.Q = s.Q * s.oneMinusC + band.getCalculatedQ() * s.c;
    BiquadCoefficients gliding;
    if (computeBiquadCoefficients (band.getBandType(), s.w0, s.A, s.Q, gliding))
        return biquadStep (s, gliding, x);
    return biquadStep (s, band.getCoefficients(), x);
}
} // namespace

ScratcherModule::ScratcherModule()
    : AudioNode (juce::Uuid()),
      midiInput (getInputs(), NodePort::input),
      audioOutput (getOutputs(), NodePort::output)
{
    refreshAudioConnections (0);
    SimpleNamableObject::setName ("Scratcher", false);
    addAudioOutput (&audioOutput);
    addMidiInput (&midiInput);

    highPass.setBandType (biquadHighPass);
    highPass.setFrequencyRange (40.0, 40.0);
    highPass.setFrequency (40.0);
    lowPass.setBandType (biquadLowPass);
    lowPass.setFrequencyRange (20000.0, 20000.0);
    lowPass.setFrequency (20000.0);

    lowPassState.setBand (&lowPass);
    highPassState.setBand (&highPass);
}

ScratcherModule::~ScratcherModule() = default;

void ScratcherModule::prepare (int blockSize, double sampleRate)
{
    scratcher.prepare (sampleRate);

    // The bands' coefficients glide over about a thousand samples at 44.1 kHz, the same time at
    // every rate.
    const double c = 44100.0 / sampleRate * 0.001;
    lowPass.setSampleRate (blockSize, sampleRate);
    lowPassState.c = c;
    lowPassState.oneMinusC = 1.0 - c;
    highPass.setSampleRate (blockSize, sampleRate);
    highPassState.c = c;
    highPassState.oneMinusC = 1.0 - c;

    // A new stream starts with silent filters at the rate's settings: gliding there from the
    // previous rate's (or the bands' initial) settings would filter the first thousand samples
    // at some other frequency, and memory of the old stream has no place in the new one.
    reset();
}

void ScratcherModule::reset()
{
    lowPassState.clearMemory();
    highPassState.clearMemory();
}

void ScratcherModule::processBlock()
{
    auto& buffer = audioOutput.getBuffer();
    const int numFrames = buffer.getSize();
    auto* left = buffer.getRecord (0);
    auto* right = buffer.getRecord (1);
    if (numFrames <= 0 || left == nullptr || right == nullptr)
        return;

    renderMidiWalk (numFrames, left->data, right->data);
    filter (numFrames, left->data, right->data);
}

void ScratcherModule::renderMidiWalk (int numFrames, float* first, float* second)
{
    auto& buffer = audioOutput.getBuffer();
    auto* left = buffer.getRecord (0);
    auto* right = buffer.getRecord (1);
    int position = 0;

    auto renderUpTo = [&] (int end)
    {
        const int span = end - position;
        if (span > 0)
            scratcher.renderBlock (position, span, first, second);
        position = juce::jmax (position, end);
        ++left->writeCounter;
        ++right->writeCounter;
    };

    for (const auto metadata : midiInput.getBuffer())
    {
        if (position >= numFrames)
            break;
        // Events before the current position (a negative one) count as lying at it.
        const int at = juce::jlimit (position, numFrames, metadata.samplePosition);
        if (at >= numFrames)
            break;
        renderUpTo (at);

        const auto* bytes = metadata.data;
        if (metadata.numBytes >= 3 && (bytes[0] & 0xf0) == 0xb0)
            handleController (bytes[1], bytes[2]);
    }

    if (position < numFrames)
        renderUpTo (numFrames);
}

void ScratcherModule::handleController (int number, int value)
{
    const bool fourteenBit = fourteenBitMidi.getValue() != 0.0;
    if (number == controllerNumber)
    {
        if (! fourteenBit)
        {
            scratcher.setPosition (value / 127.0);
            return;
        }
        // The most significant seven bits; a new coarse value starts with a fine part of 0.
        highPart = value;
        lowPart = 0;
    }
    else if (fourteenBit && number == fourteenBitLowController)
    {
        lowPart = value;
    }
    else
    {
        return;
    }
    scratcher.setPosition ((highPart * 128 + lowPart) / 16383.0);
}

void ScratcherModule::filter (int numFrames, float* first, float* second)
{
    // A NaN or infinity that reached the filters' memory would stay there for good.
    if (! highPassState.isFinite() || ! lowPassState.isFinite())
        reset();

    SectionMemory high (highPassState), low (lowPassState);
    if (settle (high, highPass) && settle (low, lowPass))
    {
        // Both sections settled: the bands' settings change only between blocks, so they stay
        // settled for the block and run on fixed coefficients.
        const auto highK = highPass.getCoefficients(), lowK = lowPass.getCoefficients();
        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = biquadStep (low, lowK, biquadStep (high, highK, DoublePair (first[i], second[i])));
            first[i] = (float) y.first();
            second[i] = (float) y.second();
        }
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = filterSection (low, lowPass, filterSection (high, highPass, DoublePair (first[i], second[i])));
            first[i] = (float) y.first();
            second[i] = (float) y.second();
        }
    }
    high.storeTo (highPassState);
    low.storeTo (lowPassState);

    // A non-finite value that passed the filters has stayed in their memory; a value too large
    // for a float becomes infinite only here. Either way the block is silenced and the memory
    // cleared.
    if (! highPassState.isFinite() || ! lowPassState.isFinite() || ! allFinite (first, numFrames) || ! allFinite (second, numFrames))
    {
        juce::FloatVectorOperations::clear (first, numFrames);
        juce::FloatVectorOperations::clear (second, numFrames);
        reset();
    }
}

void ScratcherModule::addToXml (juce::XmlElement* parent, int mode) { XmlAble::addToXml (parent, mode); }
void ScratcherModule::restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* h) { XmlAble::restoreFromParent (parent, mode, h); }

void ScratcherModule::saveMembers (juce::XmlElement* own, int mode)
{
    scratcher.addToXml (own, mode);
    AudioNode::saveMembers (own, mode);
}

void ScratcherModule::restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history)
{
    scratcher.restoreFromParent (own, mode, history);
    AudioNode::restoreMembers (own, mode, history);
}
} // namespace vesk
