/*
 * Connects the instrument's sample to shared audio data, and derives the playback ratio and its
 * size in semitones from the data's rate and the output rate. prepareToPlay fetches the part if
 * there is none, then recomputes the ratio. acceptResource recomputes it whenever a part arrives.
 */
#include "instrument/sample/AudioPart.h"

#include "instrument/sample/AudioDataPart.h"

namespace vesk
{
AudioPart::AudioPart (bool noMemory, ResourceManager* manager)
    : AudioDataClient (noMemory, manager)
{
}

AudioPart::~AudioPart()
{
    masterReference.clear();
}

void AudioPart::setRatioFor (const AudioDataPart* p)
{
    // Before prepareToPlay has set an output rate, or with no usable data rate, playback runs
    // unchanged: ratio 1, 0 semitones.
    if (p == nullptr || outputRate == 0.0 || p->getSampleRate() <= 0.0)
    {
        ratio = 1.0;
        semitones = 0.0;
        return;
    }

    ratio = p->getSampleRate() / outputRate;
    // Example: data at 44100 Hz into a 48000 Hz output gives a ratio of 0.91875, and 12 ×
    // log2(0.91875) ≈ -1.47 semitones.
    semitones = 12.0 * std::log (ratio) / std::log (2.0);
}

void AudioPart::prepareToPlay (int, double sampleRate)
{
    if (getPart() == nullptr)
        request (true);

    outputRate = sampleRate;
    setRatioFor (getPart());
}

void AudioPart::releaseResources()
{
    release();
}

double AudioPart::getLength() const
{
    // A restore on a host's thread replaces the part under the lock.
    const juce::ScopedLock sl (getLock());
    if (auto* p = getPart())
        return p->getLength();

    return 0.0;
}

bool AudioPart::acceptResource (AudioDataPart* p)
{
    // Every part is taken. Its ratio uses the current output rate, so one accepted before
    // prepareToPlay gets ratio 1.
    setRatioFor (p);
    return true;
}

std::unique_ptr<juce::XmlElement> AudioPart::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("audioloop");
    element->addChildElement (AudioDataClient::createXml().release());
    return element;
}

void AudioPart::readXml (const juce::XmlElement& element)
{
    // An element without the "audiodataclient" child leaves the client's state as it was.
    if (auto* child = element.getChildByName ("audiodataclient"))
        AudioDataClient::readXml (*child);
}
} // namespace vesk
