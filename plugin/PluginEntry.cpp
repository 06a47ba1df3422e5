#include "plugin/ScaffoldProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TemporaryScaffoldProcessor();
}
