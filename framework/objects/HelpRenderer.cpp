/*
 * Shows hover help through the nearest HelpRenderer above a component, either at once or as one
 * pending request. The request is held by weak pointers and handed to renderHelpFor when the timer
 * fires.
 */
#include "framework/objects/HelpRenderer.h"

namespace vesk
{
HelpRenderer::~HelpRenderer()
{
    stopTimer();
}

void HelpRenderer::timerCallback()
{
    auto* source = pendingSource.get();
    auto* component = pendingComponent.getComponent();
    // The request is cleared and the timer stopped before rendering, so a render that makes a new
    // request starts it afresh rather than having it wiped. A source deleted meanwhile reads as
    // null and falls through to the component.
    pendingSource = nullptr;
    pendingComponent = nullptr;
    stopTimer();

    if (source != nullptr)
        renderHelpFor (source);
    else if (component != nullptr)
        renderHelpFor (component);
}

void HelpRenderer::showHelp (HelpCompSource* source, juce::Component* c, bool delayed)
{
    if (c == nullptr)
        return;

    if (auto* renderer = c->findParentComponentOfClass<HelpRenderer>())
    {
        if (delayed)
            renderer->setHelpSource (source);
        else
            renderer->renderHelpFor (source);
    }
}

void HelpRenderer::clearHelp (juce::Component* c)
{
    if (c == nullptr)
        return;

    if (auto* renderer = c->findParentComponentOfClass<HelpRenderer>())
        renderer->clearHelpDisplay();
}

void HelpRenderer::setHelpSource (HelpCompSource* source)
{
    pendingComponent = nullptr;
    pendingSource = source;
    waitFor (source != nullptr);
}

void HelpRenderer::setHelpComp (juce::Component* component)
{
    pendingSource = nullptr;
    pendingComponent = component;
    waitFor (component != nullptr);
}

void HelpRenderer::waitFor (bool somethingPending)
{
    if (somethingPending)
        startTimer (getDelay());
    else
        stopTimer();
}
} // namespace vesk
