/*
 * Product's factories for the editor's views: the content view over this product, the help bar, a
 * toolbar over the product's frame, and the global property components. Each view is handed to the
 * caller to own; with no frame there is no toolbar and the result is null.
 */
#include "frame/Product.h"

#include "frame/views/FrameToolbar.h"
#include "frame/views/StatusBar.h"
#include "parameters/views/ParameterPropertyComp.h"
#include "frame/views/ParameterSourceGUI.h"

namespace vesk
{
std::unique_ptr<juce::Component> Product::createGUI() { return std::make_unique<ParameterSourceGUI> (this); }

std::unique_ptr<juce::Component> Product::createStatusBar()
{
    // Clicks go through to the help shown in it, never to the bar itself.
    auto bar = std::make_unique<StatusBar>();
    bar->setInterceptsMouseClicks (false, true);
    // Only the height matters here; the editor sets the bar's width and place itself.
    bar->setSize (0, rowHeight);
    return bar;
}

std::unique_ptr<juce::Component> Product::createToolbar()
{
    if (auto* f = getFrame())
        return std::make_unique<FrameToolbar> (f);

    return nullptr;
}

juce::Array<juce::PropertyComponent*> Product::getGlobalPropertyComponents()
{
    juce::Array<juce::PropertyComponent*> components;
    components.add (new SafeDefaultButton (this));
    components.add (new ParameterPropertyComp (&helpDelay));
    return components;
}
} // namespace vesk
