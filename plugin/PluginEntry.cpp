#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"

// Every plug-in wrapper creates the instrument through this hook: a studio frame with the
// product attached. The frame owns the product from the moment it is constructed.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* frame = new vesk::VeskStudioFrame();
    new vesk::Quelix (frame);
    return frame;
}
