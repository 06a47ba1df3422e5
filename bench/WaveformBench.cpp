// Repainting the instrument's sample view (the zoomable viewport with the waveform and the
// start marker, as the editor shows it) at 800 x 600 with the software renderer, for a
// 10-minute stereo sample whose overview is complete: fully zoomed out, and zoomed in 100x
// around the middle of the sample. An iteration is one repaint.
#include "bench/TenMinuteSample.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/gui/FrubelLook.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/views/ScratcherGUI.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int viewWidth = 800, viewHeight = 600;

// The engine with the sample loaded and its editor content laid out so that the viewport of
// the sample view is 800 x 600.
struct SampleView
{
    SampleView()
    {
        auto* formats = vesk::AudioFormatManagerEx::getInstance();
        if (formats->getNumKnownFormats() == 0)
            formats->registerBasicFormats();

        if (! scratcher.getPart().setFile (tenMinuteWav(), true, false) || scratcher.getPart().getPart() == nullptr)
        {
            error = "the sample could not be loaded";
            return;
        }
        scratcher.getPart().dispatchPendingMessages();

        // The overview thread reads the peak cache or scans the file; a bounded wait for it.
        auto* overview = scratcher.getPart().getPart()->getOverview();
        if (overview == nullptr || ! overview->waitForScan (120000) || ! overview->isComplete())
        {
            error = "the overview was not completed";
            return;
        }

        gui = std::make_unique<vesk::ScratcherGUI> (scratcher);
        gui->setBounds (0, 0, viewWidth, viewHeight + vesk::rowHeight);
        if (gui->getZoomer().getBounds() != juce::Rectangle<int> (0, 0, viewWidth, viewHeight))
            error = "the viewport is not 800 x 600";
    }

    // Zooms the sample view by the factor around its middle (its zoom starts at 1), so that
    // the viewport shows the middle of the sample.
    void zoomAroundMiddle (float factor)
    {
        auto& view = gui->getLoopView();
        view.getZoomed().zoomBy ((float) view.getWidth() * 0.5f, 0.0f, false, factor, 1.0f);
    }

    vesk::Scratcher scratcher;
    std::unique_ptr<vesk::ScratcherGUI> gui;
    const char* error = nullptr;
};

void RepaintWaveformOfTenMinuteSample (benchmark::State& state)
{
    const auto zoom = (float) state.range (0);
    SampleView sample;
    if (sample.error != nullptr)
    {
        state.SkipWithError (sample.error);
        return;
    }
    sample.zoomAroundMiddle (zoom);

    auto& viewport = sample.gui->getZoomer();
    auto& loopView = sample.gui->getLoopView();
    const auto visible = loopView.getPartView().getWaveView().getVisibleArea();
    if (std::abs ((float) loopView.getWidth() / (float) viewport.getZoomer().getWidth() - zoom) > 0.01f * zoom
        || ! visible.contains (loopView.getWidth() / 2, visible.getY()))
    {
        state.SkipWithError ("the view is not zoomed around its middle");
        return;
    }

    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        viewport.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (viewWidth / 2, viewHeight / 2));
    }
}
BENCHMARK (RepaintWaveformOfTenMinuteSample)->ArgName ("zoom")->Arg (1)->Arg (100)->Unit (benchmark::kMillisecond);
} // namespace
