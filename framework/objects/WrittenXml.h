#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{
// The number of bytes of text JUCE's writer gives the element on one line, header included:
// what a host state holds of it (juce::AudioProcessor::copyXmlToBinary writes that text between
// its header and a zero byte). Counted as it is written, without keeping the text.
juce::int64 writtenXmlBytes (const juce::XmlElement& element);

// Whether a preset read from outside stays within what a state may hold once the plug-in has
// taken it on and writes it back: a state holds the preset's settings twice (in its preset and
// among the product's own members), besides a little of its own, and the writer may write some
// characters longer than they were read ("&gt;" for ">"). False, with why (when given) saying so,
// when the preset written on one line takes more than half of that.
bool presetFitsInState (const juce::XmlElement& preset, juce::String* why = nullptr);
} // namespace vesk
