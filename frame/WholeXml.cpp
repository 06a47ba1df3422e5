#include "frame/WholeXml.h"

#include "frame/BoundedFile.h"

#include <cstring>

namespace vesk
{
namespace
{
bool startsWith (const char* p, const char* end, const char* prefix)
{
    const auto n = std::strlen (prefix);
    return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
}

// The position just past the first occurrence of terminator at or after p, or null.
const char* skipPast (const char* p, const char* end, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (; (size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, terminator, n) == 0)
            return p + n;
    return nullptr;
}

// True unless the "&" at p starts a reference to a named entity other than XML's five (taken in
// any case, as JUCE's reader takes them); character references are plain. A "&" not followed
// closely by a name and ";" refers to nothing that a DTD could declare.
bool isPlainReference (const char* p, const char* end)
{
    const char* semicolon = nullptr;
    for (auto* q = p + 1; q < end && q < p + 12; ++q)
        if (*q == ';')
        {
            semicolon = q;
            break;
        }

    if (semicolon == nullptr)
        return true;

    const juce::String name (juce::CharPointer_UTF8 (p + 1), juce::CharPointer_UTF8 (semicolon));
    for (auto* known : { "amp", "lt", "gt", "quot", "apos" })
        if (name.equalsIgnoreCase (known))
            return true;

    if (name.startsWithChar ('#'))
        return true;

    return name.isEmpty() || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:");
}

// Walks the markup once, without recursion, and answers why the text must not reach JUCE's
// parser, or an empty text.
juce::String findRefusal (const char* p, const char* end)
{
    int depth = 0;
    while (p < end)
    {
        if (*p == '&')
        {
            if (! isPlainReference (p, end))
                return "it refers to an entity";
            ++p;
            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--") || startsWith (p, end, "<![CDATA[") || startsWith (p, end, "<?"))
        {
            const auto* terminator = p[1] == '?' ? "?>" : (p[2] == '-' ? "-->" : "]]>");
            p = skipPast (p, end, terminator);
            if (p == nullptr)
                return "it is cut short";
            continue;
        }

        if (startsWith (p, end, "<!"))
            return "it holds a DTD or entity declaration";

        const bool closing = startsWith (p, end, "</");
        char quote = 0;
        for (++p; p < end; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
                else if (*p == '&' && ! isPlainReference (p, end))
                    return "it refers to an entity";
            }
            else if (*p == '"' || *p == '\'')
            {
                quote = *p;
            }
            else if (*p == '>')
            {
                break;
            }
        }

        if (p >= end)
            return "it is cut short";

        if (closing)
            --depth;
        else if (p[-1] != '/' && ++depth > maxXmlDepth)
            return "its elements nest deeper than " + juce::String (maxXmlDepth) + " levels";

        ++p;
    }
    return {};
}
} // namespace

std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly, juce::String* whyRefused)
{
    auto refuse = [whyRefused] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (whyRefused != nullptr)
            *whyRefused = why;
        return nullptr;
    };

    // Every document ends with the ">" of its root's closing tag (or of a comment after it).
    if (! text.trimEnd().endsWithChar ('>'))
        return refuse ("it is cut short");

    const auto* utf8 = text.toRawUTF8();
    const auto refusal = findRefusal (utf8, utf8 + std::strlen (utf8));
    if (refusal.isNotEmpty())
        return refuse (refusal);

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement (outerElementOnly);
    if (element == nullptr)
        return refuse ("it is not well-formed XML (" + document.getLastParseError() + ")");

    return element;
}

std::unique_ptr<juce::XmlElement> readWholeXmlFile (const juce::File& file, juce::int64 maxBytes, bool outerElementOnly)
{
    juce::String text, why;
    if (! readBoundedTextFile (file, maxBytes, text))
        return nullptr;

    auto element = parseWholeXml (text, outerElementOnly, &why);
    if (element == nullptr)
        reportIgnored (file.getFullPathName(), why);
    return element;
}
} // namespace vesk
