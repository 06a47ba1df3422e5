#pragma once

#include "frame/Preset.h"
#include "frame/SimpleProduct.h"
#include "instrument/engine/ScratcherModule.h"
#include "parameters/ParameterOption.h"

namespace vesk
{
class VeskStudioFrame;

// The product: one ScratcherModule wired to the studio frame's endpoints. The module renders
// into the frame's audio output and takes the host's MIDI; everything else (presets, settings,
// texts, default state) is the product shell's. The product's XML is the module's own members,
// so the host state and every preset hold the engine's element and the node's attributes.
class Quelix : public SimpleProduct<Preset>,
               public ParameterOption::Listener,
               public ParamaterRecalculator
{
public:
    explicit Quelix (VeskStudioFrame* frame);
    ~Quelix() override;

    // The editor's content: the module's view of the instrument.
    std::unique_ptr<juce::Component> createGUI() override { return module.createGUI(); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void resetAudio() override;

    // A preset of the current state: the product's name and version, then the module's members.
    Preset* createPreset() override;

    void recalculate (Parameter* changed) override;
    bool parameterOptionQuery (Parameter*, ParameterOption*) override { return true; }

    // The settings page: the module's section first, then the product's own.
    void addPropertiesToPanel (juce::PropertyPanel* panel) override;

    juce::String getClassTag() const override { return "quelix"; }
    void restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history) override;
    void saveMembers (juce::XmlElement* own, int mode) override;

    // The state's "id" is the module node's (its members are the product's own).
    void adoptStateIds (const juce::XmlElement& state) override { module.restoreId (state); }

    ScratcherModule& getModule() noexcept { return module; }

private:
    ScratcherModule module;

    JUCE_DECLARE_NON_COPYABLE (Quelix)
};
} // namespace vesk
