/*
 * Turns the ratio, type and minRate parameters into a stage count, an integer factor and a filter
 * mode, and reports them with the host rate to registered listeners. The constructor makes this
 * object a listener of those three parameters, so parameterChanged runs updateOversampling, which
 * recomputes and notifies under the listener lock. setSampleRate and notifyListeners notify under
 * that same lock, so notifications and registration never interleave.
 */
#include "dsp/MultiOverSampler.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/XmlNumbers.h"
#include "frame/Translate.h"
#include "parameters/ParameterOption.h"

#include <cmath>

namespace vesk
{
namespace
{
// Under the default rounding mode, halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and
// 2.5 gives 2.
int roundTiesToEven (double v) { return static_cast<int> (std::nearbyint (v)); }
} // namespace

const juce::String MultiOverSampler::ClassName ("MultiOverSampler");

MultiOverSampler::MultiOverSampler (int firLength)
    : ratio ("ratio", 0.0, 6.0, 0.0),
      type ("type", 0.0, 1.0, 0.0),
      minRate ("minRate", 20000.0, 1000000.0, 20000.0),
      sync ("sync", false),
      firLengthPerFactor (firLength)
{
    ratio.addListener (this);
    minRate.addListener (this);
    type.addListener (this);

    minRate.setDisplayName ("minimum sample-rate");
    minRate.setDescription (Translate::getText ("OverSampler", 0));
    ratio.setDisplayName ("oversampling ratio");
    ratio.setDescription (Translate::getText ("OverSampler", 1));
    type.setDisplayName ("oversampling filter type");
    type.setDescription (Translate::getText ("OverSampler", 2));
    sync.setDescription (Translate::getText ("OverSampler", 3));

    type.setValue (nullptr, juce::String(), true, 1.0);
    SimpleNamableObject::setName ("Oversampler", false);

    // Adds one option for each stage exponent from 0 to 6, labelled by its power of two: value 0
    // is 1x, value 3 is 8x and value 6 is 64x.
    for (int i = juce::roundToInt (ratio.getMinimum()); i <= juce::roundToInt (ratio.getMaximum()); ++i)
        ratio.addOption (new ParameterOption (juce::String (1 << i) + "x", juce::String(), i));

    minRate.setDisplayName ("minimum sample rate");
    type.addOption (new ParameterOption ("polyphase", juce::String(), 0.0));
    type.addOption (new ParameterOption ("linearphase", juce::String(), 1.0));

    updateOversampling();
}

MultiOverSampler::~MultiOverSampler()
{
    // Nulls the weak references that others hold, so from here on getLink and a renderer's master
    // read null.
    masterReference.clear();
}

int MultiOverSampler::getMode() const
{
    return roundTiesToEven (type.getValue());
}

double MultiOverSampler::getOversampledRate() const noexcept
{
    // The half-band cascade can only double, so polyphase mode runs at 2^stageCount even when the
    // minimum-rate rule has set factor to 3. With one stage, polyphase then gives 2 × base while
    // linear phase gives 3 × base.
    const int effectiveFactor = (mode == 0 && stageCount > 0) ? (1 << stageCount) : factor;
    return effectiveFactor * baseRate;
}

void MultiOverSampler::tellListeners()
{
    const double oversampled = getOversampledRate();

    for (auto* l : listeners)
        l->sampleRateChanged (oversampled, baseRate);
}

void MultiOverSampler::updateOversampling()
{
    const juce::ScopedLock sl (listenerLock);

    mode = getMode();
    // Clamped to 30 so that the shift below stays within int.
    stageCount = juce::jlimit (0, 30, roundTiesToEven (ratio.getValue()));
    factor = 1 << stageCount;

    // Skipped while no host rate is known, which also avoids dividing by zero. Example: base
    // 44100, minRate 96000 and ratio 1 give k = 2, which is at least factor 2. Factor then becomes
    // 3 and stageCount floor(log2 3) = 1. Using k + 1 always puts factor × base above minRate.
    if (baseRate != 0.0 && minRate.getValue() > baseRate)
    {
        const int k = static_cast<int> (minRate.getValue() / baseRate);

        if (k >= factor)
        {
            factor = k + 1;
            stageCount = static_cast<int> (std::log2 (static_cast<double> (factor)));
        }
    }

    tellListeners();
}

void MultiOverSampler::setSampleRate (double newBaseRate)
{
    const juce::ScopedLock sl (listenerLock);
    // Only the rate is stored here. Stage count and factor keep the values the minimum-rate rule
    // gave for the previous rate until updateOversampling runs again.
    baseRate = newBaseRate;
    tellListeners();
}

void MultiOverSampler::notifyListeners()
{
    const juce::ScopedLock sl (listenerLock);
    tellListeners();
}

void MultiOverSampler::addListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void MultiOverSampler::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeAllInstancesOf (listener);
}

void MultiOverSampler::linkTo (MultiOverSampler* other)
{
    link = other;

    if (other != nullptr)
        sync.setDisplayName ("same as: " + other->SimpleNamableObject::getName());
}

int MultiOverSampler::getLatency() const
{
    // The half-band cascade reports no latency here. Linear phase reports one FIR length per
    // factor, whatever the factor is.
    return (stageCount != 0 && mode == 1) ? firLengthPerFactor : 0;
}

void MultiOverSampler::parameterChanged (Parameter*)
{
    updateOversampling();
}

juce::String MultiOverSampler::getPropertySectionName()
{
    return SimpleNamableObject::getName();
}

juce::String MultiOverSampler::getClassTag() const
{
    return ascii::toLowerCase (ClassName);
}

void MultiOverSampler::saveMembers (juce::XmlElement* element, int)
{
    if (element == nullptr)
        return;

    setXmlNumber (*element, "minRate", minRate.getValue());
    element->setAttribute ("ratio", roundTiesToEven (ratio.getValue()));
    element->setAttribute ("mode", getMode());
}

void MultiOverSampler::restoreMembers (juce::XmlElement* element, int, VeskHistory*)
{
    if (element == nullptr)
        return;

    // A missing ratio restores exponent 1 (2x), and a missing mode restores linear phase.
    ratio.setValue (nullptr, juce::String(), true, element->getIntAttribute ("ratio", 1));
    // A negative mode reads as a large unsigned number, which the range clamps to linear phase.
    type.setValue (nullptr, juce::String(), true,
                   static_cast<double> (static_cast<juce::uint32> (element->getIntAttribute ("mode", 1))));

    const double restoredMinRate = element->getDoubleAttribute ("minRate", 0.0);
    minRate.setValue (nullptr, juce::String(), true, std::isfinite (restoredMinRate) ? restoredMinRate : 0.0);
}
} // namespace vesk
