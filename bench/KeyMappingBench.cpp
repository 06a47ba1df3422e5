// Restoring a host state whose key mappings hold 32,000 and 128,000 entries, in an instance
// whose editor's commands are registered (as the Standalone's window registers them), so that
// each entry names a command the mappings know. The time is that of setStateInformation.
#include "frame/VeskFrame.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// The instance's state with its key mappings replaced by numEntries entries, a distinct key each,
// spread over the commands the frame knows.
juce::MemoryBlock stateWithKeyMappings (vesk::VeskFrame& frame, int numEntries)
{
    juce::MemoryBlock block;
    frame.getStateInformation (block);
    auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    auto* mappings = state->getChildByName ("KEYMAPPINGS");
    mappings->deleteAllChildElements();
    juce::Array<juce::CommandID> commands;
    for (int i = 0; i < frame.getNumCommands(); ++i)
        commands.add (frame.getCommandForIndex (i)->commandID);

    // Put in from the last: each one added at the end would walk the ones before it.
    for (int i = numEntries; --i >= 0;)
    {
        auto* entry = new juce::XmlElement ("MAPPING");
        entry->setAttribute ("commandId", juce::String::toHexString (commands[i % commands.size()]));
        entry->setAttribute ("description", "command");
        entry->setAttribute ("key", "#" + juce::String::toHexString (0x10000 + i));
        mappings->prependChildElement (entry);
    }

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*state, result);
    return result;
}

void BM_RestoreStateWithManyKeyMappings (benchmark::State& state)
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    auto& frame = dynamic_cast<vesk::VeskFrame&> (*instance);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    frame.registerAllCommandsForTarget (dynamic_cast<juce::ApplicationCommandTarget*> (editor.get()));

    const auto block = stateWithKeyMappings (frame, (int) state.range (0));
    for (auto _ : state)
        instance->setStateInformation (block.getData(), (int) block.getSize());
    state.counters["state_bytes"] = (double) block.getSize();

    editor.reset();
}
BENCHMARK (BM_RestoreStateWithManyKeyMappings)->Arg (32000)->Arg (128000)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
