#pragma once

#include "instrument/sample/AudioDataClient.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{
// The instrument's sample: an audio data client saved as "audioloop", with the ratio between
// the data's sample rate and the output rate.
class AudioPart : public AudioDataClient,
                  public juce::PositionableAudioSource
{
public:
    AudioPart (bool noMemoryData, ResourceManager* manager = nullptr);
    ~AudioPart() override;

    // Requests the part (waiting) when there is none, then computes the rate ratio.
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    // Lets go of the part.
    void releaseResources() override;
    // Produces nothing: the instrument reads its window through the part's file reader.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override {}
    void setNextReadPosition (juce::int64) override {}
    juce::int64 getNextReadPosition() const override { return 0; }
    juce::int64 getTotalLength() const override { return (juce::int64) getLength(); }
    bool isLooping() const override { return false; }

    // Frames of the part's data, 0 without data.
    double getLength() const;
    double getRatio() const { return ratio; }
    double getSemitones() const { return semitones; }

    bool acceptResource (AudioDataPart* part) override;

    // An "audioloop" element holding the client's "audiodataclient" element.
    std::unique_ptr<juce::XmlElement> createXml() const override;
    // Reads the "audiodataclient" child of an "audioloop" element.
    void readXml (const juce::XmlElement& element) override;
    juce::String getTagName() const override { return "audioloop"; }

private:
    void setRatioFor (const AudioDataPart* part);

    double ratio = 0.0;
    double semitones = -std::numeric_limits<double>::infinity();
    double outputRate = 0.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioPart)
    JUCE_DECLARE_NON_COPYABLE (AudioPart)
};
} // namespace vesk
