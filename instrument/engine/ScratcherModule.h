#pragma once

#include "dsp/EQBand.h"
#include "dsp/SmoothedBiquadState.h"
#include "framework/objects/PropertySource.h"
#include "frame/routing/AudioNode.h"
#include "instrument/engine/Scratcher.h"
#include "parameters/OnOffParameter.h"

namespace vesk
{
// The routing node that is the instrument: MIDI controller 1 moves the Scratcher's read position,
// the engine renders between events into a stereo output, and a 40 Hz high-pass and a 20 kHz
// low-pass section filter the result in double precision, gliding when a band's settings move.
class ScratcherModule : public AudioNode,
                        public virtual XmlAble,
                        public virtual PropertySource
{
public:
    ScratcherModule();
    ~ScratcherModule() override;

    void prepare (int blockSize, double sampleRate) override;
    void processBlock() override;

    // Clears the output filters' memory, as at the start of a new stream. Allocates nothing.
    void reset();

    juce::String getPropertySectionName() override { return "scratcher"; }
    // The "14bit midi" row.
    juce::Array<juce::PropertyComponent*> getPropertyComponents() override;

    // The instrument's editor content, on this module's engine; the caller owns it.
    std::unique_ptr<juce::Component> createGUI();

    // The shared element rules, so that this class's saveMembers and restoreMembers run (the
    // routing node's own versions call only the node's members).
    void addToXml (juce::XmlElement* parent, int mode) override;
    void restoreFromParent (juce::XmlElement* parent, int mode, VeskHistory* history) override;
    juce::String getClassTag() const override { return "scratchermodule"; }
    void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* own, int mode) override;

    Scratcher& getScratcher() noexcept { return scratcher; }
    AudioPort& getAudioOutput() noexcept { return audioOutput; }
    MidiPort& getMidiInput() noexcept { return midiInput; }
    OnOffParameter& getFourteenBitMidi() noexcept { return fourteenBitMidi; }
    EQBand& getLowPass() noexcept { return lowPass; }
    EQBand& getHighPass() noexcept { return highPass; }

private:
    void renderMidiWalk (int numFrames, float* first, float* second);
    void handleController (int number, int value);
    void filter (int numFrames, float* first, float* second);

    EQBand lowPass;
    EQBand highPass;
    SmoothedBiquadState highPassState;
    SmoothedBiquadState lowPassState;
    Scratcher scratcher;
    MidiPort midiInput;
    AudioPort audioOutput;
    OnOffParameter fourteenBitMidi { "14bit midi", false };
    int controllerNumber = 1;
    int lowPart = 0;     // controller 33 with "14bit midi" on
    int highPart = 0;    // controller 1 with "14bit midi" on

    JUCE_DECLARE_NON_COPYABLE (ScratcherModule)
};
} // namespace vesk
