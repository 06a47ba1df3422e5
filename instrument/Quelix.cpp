#include "instrument/Quelix.h"

#include "frame/VeskStudioFrame.h"

namespace vesk
{
Quelix::Quelix (VeskStudioFrame* frame)
    : SimpleProduct<Preset> (frame, "Quelix")
{
    frame->setEditorSize (800, 600);
    frame->setAudioOutputPort (&module.getAudioOutput());
    frame->setMidiInputPort (&module.getMidiInput());

    auto& history = frame->getHistory();
    history.clearWhileBuilding();
    module.setHistory (&history);

    // Moves of the start marker and a located missing sample are not recorded in the history,
    // which tells the host of the edits it records: the host is told of these here.
    module.getScratcher().onUnrecordedEdit = [this] {
        if (auto* f = getFrame())
            f->tellHostOfStateChange();
    };
}

Quelix::~Quelix() = default;

void Quelix::prepareToPlay (double sampleRate, int blockSize)
{
    module.prepare (blockSize, sampleRate);
}

void Quelix::releaseResources()
{
    module.release();
}

void Quelix::resetAudio()
{
    module.reset();
}

Preset* Quelix::createPreset()
{
    auto preset = std::make_unique<Preset> (getName(), (double) getVersion());
    saveMembers (&preset->getElement(), xmlMode::preset);
    return preset.release();
}

void Quelix::recalculate (Parameter* changed)
{
    module.getScratcher().recalculate (changed);
}

void Quelix::addPropertiesToPanel (juce::PropertyPanel* panel)
{
    module.addPropertiesToPanel (panel);
    PropertySource::addPropertiesToPanel (panel);
}

void Quelix::restoreMembers (juce::XmlElement* own, int mode, VeskHistory* history)
{
    if (own == nullptr)
        return;

    // A preset's "name" is the preset's own, not the node's: the node keeps its name.
    const auto nodeName = module.getName();
    module.restoreMembers (own, mode, history);
    if (mode == xmlMode::preset)
        module.setName (nodeName, false);
}

void Quelix::saveMembers (juce::XmlElement* own, int mode)
{
    if (own != nullptr)
        module.saveMembers (own, mode);
}
} // namespace vesk
