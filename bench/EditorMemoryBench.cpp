// The memory a host keeps when it checks the plug-in's editor over and over: instances made and
// deleted one after another, each with its editor opened and closed twice in a window, rendering
// through OpenGL. Run on a display that offers GLX (xvfb-run -a); without one it reports an error.
#include "frame/views/OpenGLSupport.h"
#include "frame/views/VeskFrameGUI.h"
#include "tests/support/MessagePump.h"
#include "tests/support/WindowSystem.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <malloc.h>

#include <memory>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// The process's resident set in bytes, as the kernel reports it ("VmRSS" in /proc/self/status).
double residentBytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
    return (double) line.trim().getLargeIntValue() * 1024.0; // the figure is in kB
}

// Bytes the heap has handed out and not had back, mapped blocks included.
double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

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

// One instance as a host's editor check meets it: made, prepared, its editor opened and closed
// twice, deleted.
bool instanceCycle()
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->setPlayConfigDetails (0, 2, 44100.0, 512);
    instance->prepareToPlay (44100.0, 512);
    const bool rendered = openAndCloseEditor (*instance) && openAndCloseEditor (*instance);
    instance->releaseResources();
    return rendered;
}

// 100 instance cycles after 10 that fill the process's caches. The counters are what the 100
// left behind, in all and per cycle, in resident memory and in the heap; freed memory is handed
// back to the system before each count.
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
        const double residentBefore = residentBytes(), heapBefore = heapBytes();

        for (int i = 0; i < cycles; ++i)
            if (! instanceCycle())
                state.SkipWithError ("an editor did not render through OpenGL");

        malloc_trim (0);
        const double resident = residentBytes() - residentBefore, heap = heapBytes() - heapBefore;
        state.counters["resident_growth"] = benchmark::Counter (resident, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
        state.counters["resident_per_cycle"] = benchmark::Counter (resident / cycles, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
        state.counters["heap_growth"] = benchmark::Counter (heap, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
        state.counters["heap_per_cycle"] = benchmark::Counter (heap / cycles, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    }
}
BENCHMARK (EditorOpenGLInstanceCycles)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
