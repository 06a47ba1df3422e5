#include "instrument/views/AudioLoopGUI.h"

#include "frame/Translate.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/Zoomer.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"

namespace vesk
{
namespace
{
constexpr int firstTickMs = 30;
constexpr int laterTickMs = 125;

// The component's bounds, cut by the visible areas of all its parents, in its own coordinates.
juce::Rectangle<int> visibleAreaOf (const juce::Component& c)
{
    auto area = c.getLocalBounds();
    if (auto* parent = c.getParentComponent())
        area = area.getIntersection (visibleAreaOf (*parent) - c.getPosition());

    return area.isEmpty() ? juce::Rectangle<int>() : area;
}
} // namespace

AudioLoopGUI::AudioLoopGUI (AudioDataOverviewImage* o)
{
    // The view keeps its own image of the visible part only: a cache of the whole component
    // would grow with the zoom (hundreds of megabytes for a long sample zoomed in).
    setOverview (o);
    setInterceptsMouseClicks (false, true);
}

AudioLoopGUI::~AudioLoopGUI()
{
    setOverview (nullptr);

    if (auto* c = listened.getComponent())
        c->removeComponentListener (this);
}

AudioDataOverviewImage* AudioLoopGUI::getOverview() const
{
    return overview.get();
}

bool AudioLoopGUI::isLoaded() const
{
    auto* o = overview.get();
    if (o == nullptr || ! o->isComplete())
        return false;

    auto* part = o->getPart();
    return part != nullptr && part->getProgress() >= 1.0;
}

void AudioLoopGUI::setOverview (AudioDataOverviewImage* o)
{
    // (An overview that was deleted meanwhile is replaced even by none: the view still shows it.)
    if (overview.get() == o && ! overview.wasObjectDeleted())
        return;

    if (auto* old = overview.get())
    {
        old->removeClassMessageListener (this);
        old->removeChangeListener (this);
    }

    overview = o;

    if (o != nullptr)
    {
        o->addClassMessageListener (this);
        o->addChangeListener (this);

        if (! isLoaded())
            startTimer (firstTickMs);
    }
    else
    {
        // The sample was taken away (an undone first load, a preset without one): nothing is
        // left to poll for.
        stopTimer();
    }

    // Shown at once, the new waveform or the text, never the waveform drawn last.
    repaint();
}

void AudioLoopGUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* o = overview.get();
    if (o == nullptr || o->isComplete())
        repaint();
    else
        startTimer (laterTickMs);
}

void AudioLoopGUI::timerCallback()
{
    if (isLoaded())
        stopTimer();

    repaint();
}

void AudioLoopGUI::parentHierarchyChanged()
{
    juce::Component* target = nullptr;
    if (auto* zoomer = findParentComponentOfClass<Zoomer>())
        if (auto* zoomed = zoomer->getZoomed())
            target = zoomed->getTarget();

    if (target == listened.getComponent())
        return;

    if (auto* old = listened.getComponent())
        old->removeComponentListener (this);

    listened = target;
    if (target != nullptr)
        target->addComponentListener (this);
}

juce::Rectangle<int> AudioLoopGUI::getVisibleArea() const
{
    return visibleAreaOf (*this);
}

void AudioLoopGUI::renderVisibleArea (juce::Rectangle<int> visible)
{
    if (visible.getWidth() <= 0 || visible.getHeight() <= 0)
        return;

    image = juce::Image (juce::Image::ARGB, visible.getWidth(), visible.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (colourBaseDark);

    auto* o = overview.get();
    auto* part = o != nullptr ? o->getPart() : nullptr;
    if (part == nullptr || getWidth() <= 0)
        return;

    const auto numChannels = part->getNumChannels();
    if (numChannels <= 0)
        return;

    const auto bandHeight = (visible.getHeight() - 2 * margin) / numChannels;
    const auto start = (double) visible.getX() / (double) getWidth();
    const auto end = (double) visible.getWidth() / (double) getWidth() + start;

    for (int channel = 0; channel < numChannels; ++channel)
        o->paint (g, 0, margin + channel * bandHeight, visible.getWidth(), bandHeight, channel, start, end);
}

void AudioLoopGUI::paint (juce::Graphics& g)
{
    const auto visible = getVisibleArea();
    g.reduceClipRegion (visible);
    renderVisibleArea (visible);

    const auto w = getWidth(), h = getHeight();
    auto* o = overview.get();

    if (o != nullptr && image.isValid())
    {
        g.drawImage (image, visible.getX(), 0, visible.getWidth(), h, 0, 0, image.getWidth(), image.getHeight());

        auto* part = o->getPart();
        const auto loaded = part != nullptr ? part->getProgress() : 1.0;
        if (loaded < 1.0)
        {
            const auto x = juce::roundToInt ((double) w * loaded);
            g.setColour (colourHighlight.withAlpha (0.3f));
            g.fillRect (x, 0, w - x, h);
        }
        return;
    }

    g.setColour (colourWhite);
    g.drawText (Translate::getText ("AudioLoopGUI", "noSample"), 0, 0, w, h, juce::Justification::centred, true);
}
} // namespace vesk
