/*
 * Checks, in order, that the element exists, that its tag reads tag and that its "type" attribute
 * reads tag, and reports only the first mismatch, with both values.
 */
#include "support/XmlChecks.h"

namespace vesk
{
::testing::AssertionResult hasTagAndType (const juce::XmlElement* element, const juce::String& tag)
{
    if (element == nullptr)
        return ::testing::AssertionFailure() << "no element where <" << tag << "> was expected";

    if (element->getTagName() != tag)
        return ::testing::AssertionFailure() << "tag <" << element->getTagName() << ">, expected <" << tag << ">";

    // A missing attribute reads as empty, so it is reported as type "".
    if (element->getStringAttribute ("type") != tag)
        return ::testing::AssertionFailure() << "type \"" << element->getStringAttribute ("type")
                                             << "\", expected \"" << tag << "\"";

    return ::testing::AssertionSuccess();
}
} // namespace vesk
