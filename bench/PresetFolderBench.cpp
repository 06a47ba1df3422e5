// Opening the editor of a fresh instance while the user's preset folder is full: 60 presets of
// 15 MB each, or 10,000 small presets. An iteration is the editor's construction (the preset
// bar shows its buttons and the preset's name at once); making the instance and deleting both
// are not timed.
// "PresetBarAfterEdit" is the time from one recorded edit until the preset bar shows it, with
// the editor open: the history's change message delivered to the preset list and the bar.
//
// The user folder is a throwaway one: XDG_CONFIG_HOME points at a temporary folder for the run.
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A user data folder of its own holding count preset files of about bytesEach bytes, made from
// the instrument's own preset with a padding child that the instrument ignores.
struct FullPresetFolder
{
    FullPresetFolder (int count, int bytesEach)
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quelix-bench-presets-" + juce::Uuid().toString()))
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        ::setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        auto* list = productOf (*instance).getPresetList();
        const auto folder = list->getUserFolder();
        folder.createDirectory();

        std::unique_ptr<vesk::Preset> preset (productOf (*instance).createPreset());
        preset->setName ("@NAME@");
        auto text = preset->getElement().toString();
        if (bytesEach > text.length())
        {
            // Rows of 64 characters, each an element of its own, as a large state would be.
            juce::String row ("  <pad v=\"0123456789012345678901234567890123456789012345\"/>\n");
            juce::MemoryOutputStream padding;
            padding << "<padding>\n";
            for (int written = text.length(); written < bytesEach; written += row.length())
                padding << row;
            padding << "</padding>\n";
            text = text.replace ("</preset>", padding.toString() + "</preset>");
        }

        for (int i = 0; i < count; ++i)
        {
            const auto name = "preset " + juce::String (i).paddedLeft ('0', 5);
            folder.getChildFile (name + ".xml").replaceWithText (text.replace ("@NAME@", name));
        }
    }

    ~FullPresetFolder()
    {
        if (previous.isNotEmpty())
            ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_CONFIG_HOME");
        home.deleteRecursively();
    }

    static vesk::Product& productOf (juce::AudioProcessor& instance)
    {
        return *dynamic_cast<vesk::VeskStudioFrame&> (instance).getProduct();
    }

    juce::File home;
    juce::String previous;
};

// The two folders: 60 presets of 15 MB, 10,000 presets of the instrument's own size; and for
// comparison an empty one, where the time is the editor's own.
void fullFolders (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "presets", "bytes" })->Args ({ 60, 15 * 1024 * 1024 })->Args ({ 10000, 600 })->Args ({ 0, 0 });
    b->Iterations (3)->Unit (benchmark::kMillisecond);
}

void OpenEditorWithFullPresetFolder (benchmark::State& state)
{
    FullPresetFolder folder ((int) state.range (0), (int) state.range (1));

    for (auto _ : state)
    {
        // A fresh instance each time, so that nothing it may keep of the folders is reused.
        state.PauseTiming();
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        state.ResumeTiming();

        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        benchmark::DoNotOptimize (editor.get());

        state.PauseTiming();
        editor.reset();
        instance.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (OpenEditorWithFullPresetFolder)->Apply (fullFolders);

void PresetBarAfterEdit (benchmark::State& state)
{
    FullPresetFolder folder ((int) state.range (0), (int) state.range (1));
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());

    auto& frame = dynamic_cast<vesk::VeskStudioFrame&> (*instance);
    auto& quelix = dynamic_cast<vesk::Quelix&> (*frame.getProduct());
    auto& time = quelix.getModule().getScratcher().getTime();
    auto& history = frame.getHistory();
    auto* list = quelix.getPresetList();

    double value = 0.2;
    for (auto _ : state)
    {
        value = value > 0.5 ? 0.2 : value + 0.01;
        time.setValue (&history, "time", true, value);
        history.dispatchPendingMessages();
        list->dispatchPendingMessages();
    }
}
BENCHMARK (PresetBarAfterEdit)->Apply (fullFolders);
} // namespace
