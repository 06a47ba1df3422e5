#include "frame/WholeXml.h"

namespace vesk
{
std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly)
{
    // Every document ends with the ">" of its root's closing tag (or of a comment after it).
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    return juce::XmlDocument (text).getDocumentElement (outerElementOnly);
}
} // namespace vesk
