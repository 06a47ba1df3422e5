#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace vesk
{
// Success when element is there and is an item's saved element: its tag and its "type" attribute
// both read tag.
::testing::AssertionResult hasTagAndType (const juce::XmlElement* element, const juce::String& tag);
} // namespace vesk
