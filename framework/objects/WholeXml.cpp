#include "framework/objects/WholeXml.h"

#include "framework/objects/BoundedFile.h"
#include "framework/objects/Utf8Text.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk
{
namespace
{
using Text = juce::String::CharPointerType;

// The characters JUCE's reader takes into element and attribute names.
bool isNameCharacter (juce::juce_wchar c) noexcept
{
    static const juce::uint32 asciiNameCharacters[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
    const auto code = (juce::uint32) c;
    if (code < (juce::uint32) (32 * juce::numElementsInArray (asciiNameCharacters)))
        return (asciiNameCharacters[code >> 5] & (1u << (code & 31))) != 0;
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

Text endOfName (Text p) noexcept
{
    while (isNameCharacter (*p))
        ++p;
    return p;
}

bool startsWith (Text p, const char* ascii) noexcept
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
}

size_t bytesBetween (Text start, Text end) noexcept
{
    return (size_t) (end.getAddress() - start.getAddress());
}

// The names documents have used, kept for the life of the process so that a name read again is
// not pooled again. JUCE's pool of names is one sorted array behind one lock for the whole
// process; taken for every element and attribute, it made restores on several threads at once
// each wait on the others, slower than one after the other. A name is found here without a lock:
// entries are only ever added, each complete before a slot points at it, and slots are never
// emptied. Adding takes a lock of its own. No more than half the slots are used (so that a look
// always ends at an empty one): names past that are pooled once per document instead.
class KnownNames
{
public:
    // One for the process (or the plug-in's module), gone with JUCE's own pool when it unloads.
    static KnownNames& get()
    {
        static KnownNames names;
        return names;
    }

    ~KnownNames()
    {
        for (size_t i = 0; i < numSlots; ++i)
            delete slots[i].load (std::memory_order_relaxed);
    }

    const juce::Identifier* find (std::string_view name) const noexcept
    {
        for (auto i = slotOf (name);; i = (i + 1) % numSlots)
        {
            const auto* entry = slots[i].load (std::memory_order_acquire);
            if (entry == nullptr)
                return nullptr;
            if (entry->name == name)
                return &entry->id;
        }
    }

    // The name pooled, and kept here while there is room.
    juce::Identifier add (std::string_view name)
    {
        const std::lock_guard<std::mutex> sl (lock);
        auto i = slotOf (name);
        for (; slots[i].load (std::memory_order_relaxed) != nullptr; i = (i + 1) % numSlots)
            if (slots[i].load (std::memory_order_relaxed)->name == name)
                return slots[i].load (std::memory_order_relaxed)->id;

        juce::Identifier id (juce::CharPointer_UTF8 (name.data()), juce::CharPointer_UTF8 (name.data() + name.size()));
        if (used < numSlots / 2)
        {
            slots[i].store (new Entry { std::string (name), id }, std::memory_order_release);
            ++used;
        }
        return id;
    }

private:
    KnownNames() = default;

    struct Entry
    {
        const std::string name;
        const juce::Identifier id;
    };

    static constexpr size_t numSlots = 8192;
    static size_t slotOf (std::string_view name) noexcept { return std::hash<std::string_view>() (name) % numSlots; }

    std::unique_ptr<std::atomic<const Entry*>[]> slots { new std::atomic<const Entry*>[numSlots] {} };
    std::mutex lock;
    size_t used = 0;
};

// One element whose closing tag has not come yet. Its children are kept here in order and put
// into the element when it closes (an XmlElement can only append by walking its children).
struct OpenElement
{
    Text name;
    size_t nameBytes = 0;
    juce::XmlElement* element = nullptr; // null for the root's children with outerElementOnly
    std::vector<std::unique_ptr<juce::XmlElement>> children;
};

// Reads one document token by token, the way JUCE 7's XmlDocument reads it, with the open
// elements on a stack of its own instead of the call stack.
class Reader
{
public:
    Reader (const juce::String& textToRead, bool outerOnly)
        : text (textToRead), input (text.getCharPointer()), outerElementOnly (outerOnly)
    {
    }

    std::unique_ptr<juce::XmlElement> read()
    {
        // Every step below moves by whole characters, which only valid UTF-8 keeps inside the
        // text: a lead byte would take the bytes after it, the terminating zero among them.
        const auto* bytes = text.toRawUTF8();
        juce::String fault;
        if (findUtf8Fault (bytes, std::strlen (bytes), &fault) >= 0)
        {
            refuse ("it is not UTF-8 text: " + fault);
            return nullptr;
        }

        std::unique_ptr<juce::XmlElement> root;
        if (! readDocument (root))
            return nullptr;
        return root;
    }

    juce::String why;

private:
    const juce::String text;
    Text input;
    const bool outerElementOnly;
    std::vector<OpenElement> open;
    // Every distinct element and attribute name read so far, by its bytes in the text, with its
    // pooled form once an element or attribute has been built with it.
    std::unordered_map<std::string_view, juce::Identifier> names;

    bool readDocument (std::unique_ptr<juce::XmlElement>& root)
    {
        if (input.isEmpty())
            return malformed ("it is empty");

        // Before the root: white space, comments, processing instructions (the XML declaration).
        if (! skipSpaceAndComments())
            return false;
        if (*input != '<')
            return malformed (input.isEmpty() ? "it has no element" : "text stands before the first element");
        if (input[1] == '!')
            return declaration();

        if (! readStartTag (root))
            return false;

        while (! open.empty())
            if (! readContent())
                return false;

        // After the root: only what may stand before it.
        if (! skipSpaceAndComments())
            return false;
        return input.isEmpty() || malformed ("more follows the root element");
    }

    // One step inside the innermost open element: a tag, a closing tag, CDATA or a run of text.
    bool readContent()
    {
        const auto before = input;
        if (! skipSpaceAndComments())
            return false;

        if (*input == '<')
        {
            if (input[1] == '/')
                return readClosingTag();
            if (startsWith (input, "<![CDATA["))
                return readCdata();
            if (input[1] == '!')
                return declaration();

            const auto parent = open.size() - 1;
            std::unique_ptr<juce::XmlElement> child;
            if (! readStartTag (child))
                return false;
            if (child != nullptr)
                open[parent].children.push_back (std::move (child));
            return true;
        }

        if (input.isEmpty())
            return cutShort();

        // JUCE's reader goes back to the white space before a run of text, which it reads up to
        // the next tag; from a processing instruction it would go back to it, read nothing and
        // go on so for ever.
        if (startsWith (before, "<?"))
            return malformed ("text follows a processing instruction inside an element");

        input = before;
        return readText();
    }

    // At "<" and a name: an element with its attributes. The new element goes to result; an
    // element that has content becomes the innermost open one.
    bool readStartTag (std::unique_ptr<juce::XmlElement>& result)
    {
        ++input;
        const auto nameStart = input;
        const auto nameEnd = endOfName (input);
        if (nameEnd == nameStart)
            return input.isEmpty() ? cutShort() : malformed ("a tag has no name");

        if ((int) open.size() >= maxXmlDepth)
            return refuse ("its elements nest deeper than " + juce::String (maxXmlDepth) + " levels");
        auto* name = findName (nameStart, nameEnd);
        if (name == nullptr)
            return false;

        const bool build = open.empty() || (! outerElementOnly && open.back().element != nullptr);
        if (build)
            result = std::make_unique<juce::XmlElement> (pooled (*name, nameStart, nameEnd));
        input = nameEnd;

        std::vector<std::pair<Text, size_t>> attributeNames;
        for (;;)
        {
            const bool spaced = skipSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return true;
            }

            if (c == '>')
            {
                ++input;
                open.push_back ({ nameStart, bytesBetween (nameStart, nameEnd), result.get(), {} });
                return true;
            }

            if (c == 0)
                return cutShort();

            if (! isNameCharacter (c) || ! spaced)
                return malformed ("unexpected '" + juce::String::charToString (c) + "' in the tag <"
                                  + quoteForLog (juce::String (nameStart, nameEnd)) + ">");

            if (! readAttribute (result.get(), attributeNames))
                return false;
        }
    }

    bool readAttribute (juce::XmlElement* element, std::vector<std::pair<Text, size_t>>& names)
    {
        const auto nameStart = input;
        input = endOfName (input);
        const auto nameEnd = input;
        const auto attributeName = [&nameStart, &nameEnd] { return quoteForLog (juce::String (nameStart, nameEnd)); };

        skipSpace();
        if (*input != '=')
            return input.isEmpty() ? cutShort() : malformed ("'=' is missing after the attribute " + attributeName());
        ++input;

        skipSpace();
        const auto quote = *input;
        if (quote != '"' && quote != '\'')
            return input.isEmpty() ? cutShort() : malformed ("the value of " + attributeName() + " is not quoted");
        ++input;

        // Built as bytes and made a string once: a juce::String grows by exactly what each
        // append adds, which would copy a value of many references once per reference.
        juce::MemoryOutputStream value;
        for (;;)
        {
            const auto c = *input;
            if (c == quote)
            {
                ++input;
                break;
            }
            if (c == 0)
                return cutShort();
            if (c == '&')
            {
                if (! readReference (value))
                    return false;
                continue;
            }

            const auto runStart = input;
            while (*input != quote && *input != '&' && *input != 0)
                ++input;
            value.write (runStart.getAddress(), bytesBetween (runStart, input));
        }

        const auto nameBytes = bytesBetween (nameStart, nameEnd);
        for (const auto& [other, otherBytes] : names)
            if (otherBytes == nameBytes && std::memcmp (other.getAddress(), nameStart.getAddress(), nameBytes) == 0)
                return malformed ("the attribute " + attributeName() + " is given twice");
        if ((int) names.size() >= maxXmlAttributes)
            return refuse ("an element has more than " + juce::String (maxXmlAttributes) + " attributes");
        names.emplace_back (nameStart, nameBytes);

        auto* name = findName (nameStart, nameEnd);
        if (name == nullptr)
            return false;

        if (element != nullptr)
            element->setAttribute (pooled (*name, nameStart, nameEnd), value.toUTF8());
        return true;
    }

    // At "</": the closing tag of the innermost open element, which it must name.
    bool readClosingTag()
    {
        input += 2;
        const auto nameStart = input;
        input = endOfName (input);
        const auto nameBytes = bytesBetween (nameStart, input);
        skipSpace();
        if (*input != '>')
            return input.isEmpty() ? cutShort() : malformed ("a closing tag holds more than a name");
        ++input;

        auto& innermost = open.back();
        if (nameBytes != innermost.nameBytes || std::memcmp (nameStart.getAddress(), innermost.name.getAddress(), nameBytes) != 0)
            return malformed ("</" + quoteForLog (juce::String::fromUTF8 (nameStart.getAddress(), (int) nameBytes)) + "> closes <"
                              + quoteForLog (juce::String::fromUTF8 (innermost.name.getAddress(), (int) innermost.nameBytes)) + ">");

        if (innermost.element != nullptr)
            for (auto child = innermost.children.rbegin(); child != innermost.children.rend(); ++child)
                innermost.element->prependChildElement (child->release());
        open.pop_back();
        return true;
    }

    // At "<![CDATA[": its content, up to the first "]]>", as one text element, kept even when empty.
    bool readCdata()
    {
        input += 9;
        const auto start = input;
        const auto length = input.indexOf (juce::CharPointer_ASCII ("]]>"));
        if (length < 0)
            return cutShort();
        input += length;
        addText (juce::String (start, input));
        input += 3;
        return true;
    }

    // A run of text up to the next tag, comments inside it skipped, "\r\n" and a lone "\r" read
    // as "\n"; left out when it is only white space.
    bool readText()
    {
        juce::MemoryOutputStream content;
        bool hasContent = false;

        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (startsWith (input, "<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                    continue;
                }
                break;
            }

            if (c == 0)
                return cutShort();

            if (c == '&')
            {
                juce::juce_wchar character = 0;
                if (! readReference (content, &character))
                    return false;
                hasContent = hasContent || ! juce::CharacterFunctions::isWhitespace (character);
                continue;
            }

            for (;; ++input)
            {
                auto next = *input;
                if (next == '\r')
                {
                    next = '\n';
                    if (input[1] == '\n')
                        continue;
                }
                if (next == '<' || next == '&')
                    break;
                if (next == 0)
                    return cutShort();

                content.appendUTF8Char (next);
                hasContent = hasContent || ! juce::CharacterFunctions::isWhitespace (next);
            }
        }

        if (hasContent)
            addText (content.toUTF8());
        return true;
    }

    void addText (const juce::String& content)
    {
        if (! outerElementOnly && open.back().element != nullptr)
            open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
    }

    // At "&": one of XML's five entities (in any case, as JUCE reads them) or a character
    // reference, appended to result as UTF-8 (and given in character). Anything else would name
    // an entity a DTD declares.
    bool readReference (juce::MemoryOutputStream& result, juce::juce_wchar* character = nullptr)
    {
        ++input;
        static const std::pair<const char*, char> entities[] = { { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' },
                                                                 { "lt;", '<' },  { "gt;", '>' } };
        for (const auto& [name, entity] : entities)
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
            {
                input += (int) std::strlen (name);
                result.writeByte (entity);
                if (character != nullptr)
                    *character = (juce::juce_wchar) entity;
                return true;
            }

        if (*input != '#')
            return isNameCharacter (*input) ? refuse ("it refers to an entity other than XML's own")
                                            : malformed ("a '&' starts no reference");

        ++input;
        const bool hex = *input == 'x' || *input == 'X';
        if (hex)
            ++input;

        juce::int64 code = 0;
        int digits = 0;
        for (; *input != ';'; ++input)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*input)
                                   : (*input >= '0' && *input <= '9' ? (int) (*input - '0') : -1);
            if (digit < 0 || ++digits > (hex ? 8 : 12))
                return input.isEmpty() ? cutShort() : malformed ("a character reference is malformed");
            code = code * (hex ? 16 : 10) + digit;
        }
        ++input;

        if (digits == 0 || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return malformed ("a character reference names no character");

        result.appendUTF8Char ((juce::juce_wchar) code);
        if (character != nullptr)
            *character = (juce::juce_wchar) code;
        return true;
    }

    // The entry of a name in names, or null (refused) when it is one distinct name too many.
    // Each distinct name goes into JUCE's one pool of names, a sorted array that every new name
    // is inserted into: a document of ever new names would take hours.
    juce::Identifier* findName (Text start, Text end)
    {
        const auto entry = names.try_emplace (std::string_view (start.getAddress(), bytesBetween (start, end))).first;
        if ((int) names.size() > maxXmlNames)
        {
            refuse ("it has more than " + juce::String (maxXmlNames) + " distinct element and attribute names");
            return nullptr;
        }
        return &entry->second;
    }

    // The name as JUCE's pool holds it, looked up at its first use in this document only.
    static const juce::Identifier& pooled (juce::Identifier& name, Text start, Text end)
    {
        if (name.isNull())
        {
            const std::string_view bytes (start.getAddress(), bytesBetween (start, end));
            auto& known = KnownNames::get();
            const auto* found = known.find (bytes);
            name = found != nullptr ? *found : known.add (bytes);
        }
        return name;
    }

    // White space only, as inside a tag; true when there was some.
    bool skipSpace() noexcept
    {
        const auto start = input;
        input.incrementToEndOfWhitespace();
        return input != start;
    }

    // White space, comments and processing instructions, as JUCE's reader skips them between
    // markup: a comment ends at the first "-->" after its "<!--" (so "<!-->" opens one), a
    // processing instruction at the first "?>" after its "<?".
    bool skipSpaceAndComments()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();
            if (*input != '<')
                return true;

            if (startsWith (input, "<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (input[1] == '?')
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool skipPast (int opening, const char* terminator)
    {
        input += opening;
        const auto length = input.indexOf (juce::CharPointer_ASCII (terminator));
        if (length < 0)
            return cutShort();
        input += length + (int) std::strlen (terminator);
        return true;
    }

    bool declaration() { return refuse ("it holds a DTD or another \"<!\" declaration"); }

    bool cutShort() { return refuse ("it is cut short"); }

    bool malformed (const juce::String& what)
    {
        int line = 1;
        for (auto p = text.getCharPointer(); p.getAddress() < input.getAddress() && ! p.isEmpty(); ++p)
            if (*p == '\n')
                ++line;
        return refuse ("it is not well-formed XML (" + what + ", line " + juce::String (line) + ")");
    }

    bool refuse (const juce::String& reason)
    {
        why = reason;
        return false;
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseWholeXml (const juce::String& text, bool outerElementOnly, juce::String* whyRefused)
{
    Reader reader (text, outerElementOnly);
    auto root = reader.read();
    if (root == nullptr && whyRefused != nullptr)
        *whyRefused = reader.why;
    return root;
}

void dropTextBesideElements (juce::XmlElement& root)
{
    std::vector<juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        bool hasElements = false, hasText = false;
        for (auto* child : element->getChildIterator())
        {
            (child->isTextElement() ? hasText : hasElements) = true;
            if (! child->isTextElement())
                pending.push_back (child);
        }
        if (! (hasElements && hasText))
            continue;

        // Taken off the front one by one and put back from the last, each step without a walk.
        std::vector<juce::XmlElement*> kept;
        while (auto* child = element->getFirstChildElement())
        {
            element->removeChildElement (child, false);
            if (child->isTextElement())
                delete child;
            else
                kept.push_back (child);
        }
        for (auto child = kept.rbegin(); child != kept.rend(); ++child)
            element->prependChildElement (*child);
    }
}

std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, size_t sizeInBytes, juce::String* whyRefused)
{
    auto refuse = [whyRefused] (const juce::String& why) -> std::unique_ptr<juce::XmlElement>
    {
        if (whyRefused != nullptr)
            *whyRefused = why;
        return nullptr;
    };

    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return refuse ("it is not a saved state of this plug-in");

    const auto* bytes = static_cast<const char*> (data);
    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length > maxBinaryXmlBytes)
        return refuse ("it is larger than " + juce::String (maxBinaryXmlBytes) + " bytes");
    if (length <= 0 || length > (juce::int64) sizeInBytes - 8)
        return refuse ("it is cut short");

    juce::String text;
    if (! decodeUtf8Text (bytes + 8, (size_t) length, text, whyRefused))
        return nullptr;
    return parseWholeXml (text, false, whyRefused);
}

std::unique_ptr<juce::XmlElement> readWholeXmlFile (const juce::File& file, juce::int64 maxBytes, bool outerElementOnly,
                                                    juce::String* whyRefused)
{
    juce::String text, why;
    if (! readBoundedTextFile (file, maxBytes, text, whyRefused))
        return nullptr;

    auto element = parseWholeXml (text, outerElementOnly, &why);
    if (element == nullptr)
    {
        if (whyRefused != nullptr)
            *whyRefused = why;
        else
            reportIgnored (file.getFullPathName(), why);
    }
    return element;
}
} // namespace vesk
