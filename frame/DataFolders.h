#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The maker folder "Vesk" under the machine's application-data folder (on Linux /opt/Vesk).
// Factory files live in a product's sub-folder here. Asking for it creates nothing.
juce::File getCommonDataFolder();

// The maker folder "Vesk" under the user's application-data folder ($XDG_CONFIG_HOME or
// ~/.config). User presets and "default.xml" live in a product's sub-folder here. Asking for it
// creates nothing.
juce::File getUserDataFolder();

// The product's version as a number (1.7) and the build id text.
double getVersionNumber();
juce::String getBuildId();
} // namespace vesk
