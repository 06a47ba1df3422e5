// The memory the plug-in's editor keeps once it has closed, as hosts and people meet it:
// instances made and deleted one after another, each with its editor opened and closed twice;
// sixteen instances whose editors are opened together and closed, four times over; one
// instance whose editor is opened and closed twenty times. The editors render through OpenGL
// (and, for comparison, in software): run on a display that offers GLX (xvfb-run -a); without
// one the OpenGL cases report an error.
#include "bench/ProcessMemory.h"
#include "frame/views/EditorMemory.h"
#include "frame/views/OpenGLSupport.h"
#include "frame/views/VeskFrameGUI.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowSystem.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using bench::heapBytes;
using bench::residentAnonymousBytes;
using bench::residentBytes;

// The host's window around the editor.
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("host", juce::Colours::black, 0) { setTopLeftPosition (0, 0); }
    void closeButtonPressed() override {}
};

// Opens the instance's editor in a window, waits until its OpenGL context exists (made on the
// render thread) and closes it again. False when the editor did not come up with OpenGL.
bool openAndCloseEditor (juce::AudioProcessor& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return false;

    HostWindow window;
    window.setContentNonOwned (editor.get(), true);
    window.setVisible (true);

    const bool rendering = vesk::test::pumpUntil ([&] {
        auto* context = juce::OpenGLContext::getContextAttachedTo (*editor);
        return editor->isShowing() && context != nullptr && context->getRawContext() != nullptr;
    });

    window.clearContentComponent();
    editor.reset();
    vesk::test::pumpPending();
    return rendering;
}

std::unique_ptr<juce::AudioProcessor> makeInstance()
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->setPlayConfigDetails (0, 2, 44100.0, 512);
    instance->prepareToPlay (44100.0, 512);
    return instance;
}

// One instance as a host's editor check meets it: made, prepared, its editor opened and closed
// twice, deleted.
bool instanceCycle()
{
    auto instance = makeInstance();
    const bool rendered = openAndCloseEditor (*instance) && openAndCloseEditor (*instance);
    instance->releaseResources();
    return rendered;
}

void addMemoryCounter (benchmark::State& state, const char* name, double bytes)
{
    state.counters[name] = benchmark::Counter (bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

// 100 instance cycles after 10 that fill the process's caches. The counters are what the 100
// left behind, in all and per cycle, in resident memory, in its share that is not pages of
// files, and in the heap; freed memory is handed back to the system before each count. (The
// software OpenGL driver's code, some 64 MiB, is paged in as the cycles reach more of it, which
// the resident set alone counts.)
void EditorOpenGLInstanceCycles (benchmark::State& state)
{
    if (! vesk::test::hasDisplay() || ! vesk::canUseOpenGL())
    {
        state.SkipWithError ("needs a display with GLX");
        return;
    }
    vesk::VeskFrameGUI::setOpenGLEnabled (true);

    constexpr int warmUp = 10, cycles = 100;
    for (auto _ : state)
    {
        for (int i = 0; i < warmUp; ++i)
            if (! instanceCycle())
                state.SkipWithError ("an editor did not render through OpenGL");

        malloc_trim (0);
        const double residentBefore = residentBytes(), anonymousBefore = residentAnonymousBytes();
        const double heapBefore = heapBytes();

        for (int i = 0; i < cycles; ++i)
            if (! instanceCycle())
                state.SkipWithError ("an editor did not render through OpenGL");

        malloc_trim (0);
        const double resident = residentBytes() - residentBefore, heap = heapBytes() - heapBefore;
        const double anonymous = residentAnonymousBytes() - anonymousBefore;
        addMemoryCounter (state, "resident_growth", resident);
        addMemoryCounter (state, "resident_per_cycle", resident / cycles);
        addMemoryCounter (state, "anonymous_growth", anonymous);
        addMemoryCounter (state, "heap_growth", heap);
        addMemoryCounter (state, "heap_per_cycle", heap / cycles);
    }
}
BENCHMARK (EditorOpenGLInstanceCycles)->Iterations (1)->Unit (benchmark::kMillisecond);

// An instance whose editor a host opens in a window of its own and closes again.
struct InstanceWithEditor
{
    std::unique_ptr<juce::AudioProcessor> instance = makeInstance();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;

    void open()
    {
        editor.reset (instance->createEditorIfNeeded());
        window = std::make_unique<HostWindow>();
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
    }

    // Shown and drawn once (through OpenGL when it is asked for).
    bool isUp() const
    {
        auto* gui = dynamic_cast<vesk::VeskFrameGUI*> (editor.get());
        return gui != nullptr && gui->isShowing() && gui->hasSettled()
            && gui->isUsingOpenGL() == vesk::VeskFrameGUI::isOpenGLEnabled();
    }

    void close()
    {
        window->clearContentComponent();
        editor.reset();
        window.reset();
    }
};

// Opens the editors of all the instances together, waits until each is up, and closes them.
// The resident set is read while they are open (into open) and once they have closed and the
// editors' memory has had its moment to go back (the answer).
double openAndCloseTogether (std::vector<std::unique_ptr<InstanceWithEditor>>& instances, double& open, bool& allUp)
{
    for (auto& i : instances)
        i->open();
    allUp = vesk::test::pumpUntil ([&] {
                return std::all_of (instances.begin(), instances.end(), [] (auto& i) { return i->isUp(); });
            })
         && allUp;
    open = residentBytes();

    for (auto& i : instances)
        i->close();
    vesk::test::pumpUntil ([] { return ! vesk::isEditorMemoryReleasePending(); });
    vesk::test::pumpPending();
    return residentBytes();
}

bool prepareEditors (benchmark::State& state, bool openGL)
{
    if (! vesk::test::hasDisplay() || (openGL && ! vesk::canUseOpenGL()))
    {
        state.SkipWithError (openGL ? "needs a display with GLX" : "needs a display");
        return false;
    }
    vesk::VeskFrameGUI::setOpenGLEnabled (openGL);

    // The first editor of the process loads the driver (its code alone is some 64 MiB of the
    // resident set with Mesa's software driver), fonts and glyph caches, once; that is left out
    // of what an instance keeps.
    std::vector<std::unique_ptr<InstanceWithEditor>> first;
    first.push_back (std::make_unique<InstanceWithEditor>());
    double open = 0.0;
    bool allUp = true;
    openAndCloseTogether (first, open, allUp);
    if (! allUp)
        state.SkipWithError ("an editor did not come up");
    return allUp;
}

// Sixteen instances whose editors are opened together and closed, four times over, and then
// deleted (argument: 1 renders through OpenGL, 0 in software). The counters: the resident set
// with the instances made (resident_base), with their editors open the first time (resident_open),
// after the first close (resident_closed) and the fourth (resident_closed_4), and once the
// instances are deleted (resident_deleted); what each instance keeps of its closed editor,
// after the first close and the fourth, in resident memory and in the heap.
void EditorSixteenInstancesOpenedTogether (benchmark::State& state)
{
    const bool openGL = state.range (0) != 0;
    if (! prepareEditors (state, openGL))
        return;

    constexpr int count = 16, rounds = 4;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<InstanceWithEditor>> instances;
        for (int i = 0; i < count; ++i)
            instances.push_back (std::make_unique<InstanceWithEditor>());
        vesk::test::pumpPending();
        const double base = residentBytes(), heapBase = heapBytes();

        bool allUp = true;
        double open = 0.0, closed = 0.0, closedLast = 0.0, ignored = 0.0;
        closed = openAndCloseTogether (instances, open, allUp);
        const double heapClosed = heapBytes();
        for (int round = 1; round < rounds; ++round)
            closedLast = openAndCloseTogether (instances, ignored, allUp);
        const double heapClosedLast = heapBytes();

        instances.clear();
        vesk::test::pumpPending();
        const double deleted = residentBytes();

        if (! allUp)
            state.SkipWithError ("an editor did not come up");

        addMemoryCounter (state, "resident_base", base);
        addMemoryCounter (state, "resident_open", open);
        addMemoryCounter (state, "resident_closed", closed);
        addMemoryCounter (state, "resident_closed_4", closedLast);
        addMemoryCounter (state, "resident_deleted", deleted);
        addMemoryCounter (state, "kept_per_instance", (closed - base) / count);
        addMemoryCounter (state, "kept_per_instance_4", (closedLast - base) / count);
        addMemoryCounter (state, "heap_kept_per_instance", (heapClosed - heapBase) / count);
        addMemoryCounter (state, "heap_kept_per_instance_4", (heapClosedLast - heapBase) / count);
    }
}
BENCHMARK (EditorSixteenInstancesOpenedTogether)->Arg (1)->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);

// One instance whose editor is opened and closed twenty times (argument: 1 renders through
// OpenGL, 0 in software). The counters: the resident set after the first close and after the
// twentieth, and the growth from one to the other per cycle.
void EditorOneInstanceTwentyCycles (benchmark::State& state)
{
    const bool openGL = state.range (0) != 0;
    if (! prepareEditors (state, openGL))
        return;

    constexpr int cycles = 20;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<InstanceWithEditor>> instance;
        instance.push_back (std::make_unique<InstanceWithEditor>());

        bool allUp = true;
        double open = 0.0;
        const double first = openAndCloseTogether (instance, open, allUp);
        double last = first;
        for (int cycle = 2; cycle <= cycles; ++cycle)
            last = openAndCloseTogether (instance, open, allUp);

        if (! allUp)
            state.SkipWithError ("an editor did not come up");

        addMemoryCounter (state, "resident_first_close", first);
        addMemoryCounter (state, "resident_last_close", last);
        addMemoryCounter (state, "growth_per_cycle", (last - first) / (cycles - 1));
    }
}
BENCHMARK (EditorOneInstanceTwentyCycles)->Arg (1)->Arg (0)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
