// Opening the editor of a fresh instance while the user's preset folder is full: 60 presets of
// 15 MB each, or 10,000 small presets. An iteration is the editor's construction (the preset
// bar shows its buttons and the preset's name at once); making the instance and deleting both
// are not timed.
// "PresetBarAfterEdit" is the time from one recorded edit until the preset bar shows it, with
// the editor open: the history's change message delivered to the preset list and the bar.
// "StepPastFilesThatAreNoPresets" is one step with next or previous between two presets with
// files that are no presets between them: the first step of a fresh instance, which reads each of
// them, and the steps after, which pass over them unread while they stay as they are.
//
// The user folder is a throwaway one: HOME points at a temporary folder for the run (JUCE finds
// the user's application-data folder under HOME, whatever XDG_CONFIG_HOME says).
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// A user data folder of its own holding count preset files of about bytesEach bytes, made from
// the instrument's own preset with a padding child that the instrument ignores.
struct FullPresetFolder
{
    // The user folder filled by fill, given the folder and the text of the instrument's own preset
    // with the name "@NAME@".
    using Fill = std::function<void (const juce::File& folder, const juce::String& presetText)>;

    explicit FullPresetFolder (const Fill& fill)
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quelix-bench-presets-" + juce::Uuid().toString()))
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        auto* list = productOf (*instance).getPresetList();
        const auto folder = list->getUserFolder();
        folder.createDirectory();

        std::unique_ptr<vesk::Preset> preset (productOf (*instance).createPreset());
        preset->setName ("@NAME@");
        fill (folder, preset->getElement().toString());
    }

    FullPresetFolder (int count, int bytesEach)
        : FullPresetFolder ([count, bytesEach] (const juce::File& folder, juce::String text) {
              fillWithPresets (folder, text, count, bytesEach);
          })
    {
    }

    static void fillWithPresets (const juce::File& folder, juce::String text, int count, int bytesEach)
    {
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
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");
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

// Presets "a" and "c" with count files between them that are no presets (text of bytesEach bytes
// that is not XML).
void filesBetween (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "between", "bytes" })->Args ({ 1000, 100 })->Args ({ 100, 1024 * 1024 })->Args ({ 0, 0 });
    b->Unit (benchmark::kMillisecond);
}

FullPresetFolder::Fill presetsAround (int count, int bytesEach)
{
    return [count, bytesEach] (const juce::File& folder, const juce::String& text) {
        folder.getChildFile ("a.xml").replaceWithText (text.replace ("@NAME@", "a"));
        folder.getChildFile ("c.xml").replaceWithText (text.replace ("@NAME@", "c"));
        const auto junk = juce::String::repeatedString ("x", juce::jmax (1, bytesEach));
        for (int i = 0; i < count; ++i)
            folder.getChildFile ("b" + juce::String (i).paddedLeft ('0', 5) + ".xml").replaceWithText (junk);
    };
}

void StepPastFilesThatAreNoPresets (benchmark::State& state, bool first)
{
    FullPresetFolder folder (presetsAround ((int) state.range (0), (int) state.range (1)));

    std::unique_ptr<juce::AudioProcessor> instance;
    vesk::PresetListBase* list = nullptr;
    auto makeInstance = [&] {
        instance.reset (createPluginFilter());
        list = FullPresetFolder::productOf (*instance).getPresetList();
        list->setCurrentPreset (std::make_unique<vesk::Preset> (list->getUserFolder().getChildFile ("a.xml")), nullptr);
    };
    makeInstance();

    // What the log is told goes nowhere here.
    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    // The steps after the first: each file has been read once already.
    if (! first)
    {
        list->nextPreset (nullptr);
        list->previousPreset (nullptr);
    }

    bool forward = true;
    for (auto _ : state)
    {
        if (first)
        {
            state.PauseTiming();
            makeInstance();
            state.ResumeTiming();
        }

        const bool stepped = forward ? list->nextPreset (nullptr) : list->previousPreset (nullptr);
        if (! stepped)
            state.SkipWithError ("the step reached no preset");
        if (! first)
            forward = ! forward;
    }

    juce::Logger::setCurrentLogger (nullptr);
}
BENCHMARK_CAPTURE (StepPastFilesThatAreNoPresets, first, true)->Apply (filesBetween)->Iterations (3);
BENCHMARK_CAPTURE (StepPastFilesThatAreNoPresets, later, false)->Apply (filesBetween);
} // namespace
