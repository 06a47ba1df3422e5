/*
 * Mutates XML by its tags, attributes and elements, JSON by its tokens, and the binary XML and
 * settings forms by unwrapping the text or state they carry, mutating it and wrapping it again
 * with lengths and compression made anew. The scanners are lenient and record offsets only; each
 * mutation makes one scan and edits the text at those offsets. Where a mutation makes two edits,
 * it makes the later one in the text first, so the first edit does not move the second. A mutation
 * returns false when it found nothing to change; mutateText hands that result back, and
 * mutateState turns to plain byte mutations instead.
 */
#include "tests/fuzz/harness/MutationTools.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>

namespace vesk::fuzz::mutations
{
namespace
{
//==============================================================================
// XML text: its tags, their attributes, and the elements they make.
struct Tag
{
    enum Type { opening, closing, selfClosing, other };
    size_t begin, end; // end after the '>'
    Type type;
    // The name's range; for Tag::other, both ends sit at the '<', so the name is empty.
    size_t nameBegin, nameEnd;
};

std::vector<Tag> tagsOf (const Bytes& t)
{
    std::vector<Tag> tags;
    // At most 20000 tags, so a huge input keeps the scan bounded.
    for (size_t i = 0; i < t.size() && tags.size() < 20000;)
    {
        const auto open = t.find ('<', i);
        if (open == std::string::npos)
            break;
        const auto closeOf = [&] (const char* mark, size_t from) {
            const auto found = t.find (mark, from);
            // An unclosed comment, CDATA section or declaration runs to the end of the text.
            return found == std::string::npos ? t.size() : found + std::strlen (mark);
        };
        if (startsWith (t, open, "<!--"))
            tags.push_back ({ open, closeOf ("-->", open + 4), Tag::other, open, open });
        else if (startsWith (t, open, "<![CDATA["))
            tags.push_back ({ open, closeOf ("]]>", open + 9), Tag::other, open, open });
        else if (startsWith (t, open, "<?") || startsWith (t, open, "<!"))
            tags.push_back ({ open, closeOf (">", open + 2), Tag::other, open, open });
        else
        {
            const bool closing = startsWith (t, open, "</");
            auto nameBegin = open + (closing ? 2 : 1), nameEnd = nameBegin;
            // The name ends at whitespace, '/' or '>'.
            while (nameEnd < t.size() && std::strchr (" \t\r\n/>", t[nameEnd]) == nullptr)
                ++nameEnd;
            auto end = nameEnd;
            char quote = 0;
            // A '>' inside a quoted value does not end the tag; an unclosed quote runs the tag to
            // the end of the text.
            for (; end < t.size(); ++end)
            {
                if (quote != 0)
                    quote = t[end] == quote ? 0 : quote;
                else if (t[end] == '"' || t[end] == '\'')
                    quote = t[end];
                else if (t[end] == '>')
                    break;
            }
            end = std::min (end + 1, t.size());
            // Self-closing when the character before '>' is '/'; for "<e/>", end is 4 and t[2] is
            // '/'.
            const auto type = closing ? Tag::closing : (end >= 2 && t[end - 2] == '/' ? Tag::selfClosing : Tag::opening);
            tags.push_back ({ open, end, type, nameBegin, nameEnd });
        }
        // Moves on at least one character, so the loop always ends.
        i = std::max (tags.back().end, open + 1);
    }
    return tags;
}

struct Attribute
{
    size_t nameBegin, nameEnd, valueBegin, valueEnd; // the value inside its quotes
};

std::vector<Attribute> attributesOf (const Bytes& t, const Tag& tag)
{
    std::vector<Attribute> attributes;
    for (auto i = tag.nameEnd; i < tag.end;)
    {
        while (i < tag.end && std::strchr (" \t\r\n", t[i]) != nullptr)
            ++i;
        const auto nameBegin = i;
        while (i < tag.end && std::strchr (" \t\r\n=/>", t[i]) == nullptr)
            ++i;
        const auto nameEnd = i;
        // A name without =" or =' after it is skipped, so unquoted values such as b=c are not
        // listed.
        if (i >= tag.end || t[i] != '=' || i + 1 >= tag.end || (t[i + 1] != '"' && t[i + 1] != '\''))
        {
            // Steps past a character that neither starts nor ends a name (such as '=' or '/'), so
            // the loop advances.
            if (i == nameBegin)
                ++i;
            continue;
        }
        const auto quote = t[i + 1];
        const auto close = t.find (quote, i + 2);
        // A value whose closing quote lies past the tag ends the scan of this tag.
        if (close == std::string::npos || close >= tag.end)
            break;
        attributes.push_back ({ nameBegin, nameEnd, i + 2, close });
        i = close + 1;
    }
    return attributes;
}

struct Element
{
    size_t begin, end;
    size_t nameBegin, nameEnd;
    size_t innerEnd; // where its end tag begins (its end for an empty one)
};

std::vector<Element> elementsOf (const Bytes& t, const std::vector<Tag>& tags)
{
    std::vector<Element> elements;
    // The opening tags not yet closed, innermost last.
    std::vector<const Tag*> open;
    for (const auto& tag : tags)
    {
        if (tag.type == Tag::selfClosing)
            elements.push_back ({ tag.begin, tag.end, tag.nameBegin, tag.nameEnd, tag.end });
        else if (tag.type == Tag::opening)
            open.push_back (&tag);
        else if (tag.type == Tag::closing && ! open.empty())
        {
            const auto name = t.substr (tag.nameBegin, tag.nameEnd - tag.nameBegin);
            // A closing tag pairs with the nearest open tag of the same name. Any tags opened
            // inside that one are dropped and make no element. A closing tag matching none is
            // ignored. Elements are listed in the order they close, children before parents.
            for (auto i = open.size(); i-- > 0;)
                if (t.compare (open[i]->nameBegin, open[i]->nameEnd - open[i]->nameBegin, name) == 0)
                {
                    elements.push_back ({ open[i]->begin, tag.end, open[i]->nameBegin, open[i]->nameEnd, tag.begin });
                    open.resize (i);
                    break;
                }
        }
    }
    return elements;
}

const std::vector<Bytes>& xmlSnippets()
{
    // Built once and shared by every call.
    static const std::vector<Bytes> snippets {
        "<!DOCTYPE x [<!ENTITY e \"v\">]>", "<!DOCTYPE x SYSTEM \"/dev/zero\">", "&e;", "&amp;", "&#0;", "&#x10FFFF;", "&#xD800;",
        "<![CDATA[ x ]]>", "<![CDATA[", "<!-- c -->", "<!-->", "<!---->", "<?pi x?>", "<?xml version=\"1.0\"?>", "text", "\xef\xbb\xbf",
        Bytes (1, '\0'), "\xc3", "\xf4\x90\x80\x80", "</x>", "<x>", "<x/>", ">", "<", "\"", "'", "\r\n", "<a b='1' b='2'/>",
        "<a b=c/>", "</a \">", "<:/>", "<a xmlns:a=\"x\" a:b=\"1\"/>",
    };
    return snippets;
}

Bytes nameOf (const Bytes& t, const Element& e) { return t.substr (e.nameBegin, e.nameEnd - e.nameBegin); }

bool mutateXml (Bytes& t, Random& r)
{
    const auto tags = tagsOf (t);
    if (tags.empty())
        return false;
    const auto elements = elementsOf (t, tags);
    // Picked up front for the cases that work on a single tag (2, 7 and 8).
    const auto& tag = r.pick (tags);

    // Cases 0 and 1 share a branch, so attribute values are chosen twice as often as any other
    // mutation.
    switch (r.below (11))
    {
        case 0:
        case 1: // an attribute's value at an edge, or another's
        {
            std::vector<Attribute> all;
            for (const auto& x : tags)
                for (const auto& a : attributesOf (t, x))
                    all.push_back (a);
            if (all.empty())
                return false;
            const auto& a = r.pick (all);
            const auto& other = r.pick (all);
            // Otherwise another attribute's value, which may be this attribute's own.
            const auto value = r.chance (80) ? r.pick (edgeTexts()) : t.substr (other.valueBegin, other.valueEnd - other.valueBegin);
            t.replace (a.valueBegin, a.valueEnd - a.valueBegin, value);
            return true;
        }
        case 2: // an attribute twice, taken out, or renamed
        {
            const auto attributes = attributesOf (t, tag);
            if (attributes.empty())
                return false;
            const auto& a = r.pick (attributes);
            // The whole attribute from its name through its closing quote; for a="1", five
            // characters.
            const auto whole = t.substr (a.nameBegin, a.valueEnd + 1 - a.nameBegin);
            switch (r.below (3))
            {
                case 0: t.insert (a.valueEnd + 1, " " + whole); break;
                case 1: t.erase (a.nameBegin, whole.size()); break;
                default: t.replace (a.nameBegin, a.nameEnd - a.nameBegin, r.pick (std::vector<Bytes> { "id", "type", "path", "value", "name", "", "a:b", "x x" })); break;
            }
            return true;
        }
        case 3: // an element again, or many times
        {
            if (elements.empty())
                return false;
            const auto& e = r.pick (elements);
            const auto copy = t.substr (e.begin, e.end - e.begin);
            // 1 appears twice so a single copy is the likeliest; the run is built only once fits
            // accepts its size.
            const auto times = r.pick (std::vector<size_t> { 1, 1, 2, 16, 300, 1100 });
            if (! fits (t, copy.size() * times))
                return false;
            Bytes run;
            for (size_t i = 0; i < times; ++i)
                run += copy;
            // Inserted right after the element, so the copies become its siblings.
            t.insert (e.end, run);
            return true;
        }
        case 4: // an element taken out
        {
            if (elements.empty())
                return false;
            const auto& e = r.pick (elements);
            t.erase (e.begin, e.end - e.begin);
            return true;
        }
        case 5: // an element inside levels of itself, about the limits of nesting
        {
            if (elements.empty())
                return false;
            const auto& e = r.pick (elements);
            // Nested in its own name most of the time, which elementsOf then pairs as the same
            // element.
            const auto name = r.chance (70) ? nameOf (t, e) : Bytes ("a");
            const auto depth = r.pick (std::vector<size_t> { 2, 63, 64, 65, 255, 256, 257, 1000, 30000 });
            Bytes before, after;
            for (size_t i = 0; i < depth; ++i)
            {
                before += "<" + name + ">";
                after += "</" + name + ">";
            }
            if (! fits (t, before.size() + after.size()))
                return false;
            // The closing run goes in first, at the later offset, so e.begin still points where it
            // did.
            t.insert (e.end, after);
            t.insert (e.begin, before);
            return true;
        }
        case 6: // a tag renamed, with its end tag or alone
        {
            if (elements.empty())
                return false;
            const auto& e = r.pick (elements);
            const auto& other = r.pick (elements);
            const auto name = r.chance (70) ? nameOf (t, other) : r.pick (std::vector<Bytes> { "", "a", "x:y", "1a", "KEYMAPPINGS", "preset", "Quelix", Bytes (300, 'n') });
            // innerEnd below end means the element has an end tag, whose name starts two past
            // innerEnd. It is renamed first because it lies after the start tag's name. Its name
            // has the start tag's length, because elementsOf paired them by equal names.
            if (e.innerEnd < e.end && r.chance (70))
                t.replace (e.innerEnd + 2, e.nameEnd - e.nameBegin, name);
            t.replace (e.nameBegin, e.nameEnd - e.nameBegin, name);
            return true;
        }
        case 7: // something put in before or after a tag
            t.insert (r.chance (50) ? tag.begin : tag.end, r.pick (xmlSnippets()));
            return true;
        case 8: // cut at a tag, or inside one
            // Either drops the tag and all after it, or cuts anywhere from inside the tag up to
            // its end.
            t.resize (r.chance (50) ? tag.begin : tag.begin + r.below (tag.end - tag.begin + 1));
            return true;
        case 9: // an element moved into another
        {
            if (elements.size() < 2)
                return false;
            const auto& e = r.pick (elements);
            const auto& into = r.pick (elements);
            const auto moved = t.substr (e.begin, e.end - e.begin);
            // Refuses when the target's end tag lies within the moved element, which is always so
            // when both picks are the same element, because that insertion point would be erased.
            if (into.innerEnd >= e.begin && into.innerEnd <= e.end)
                return false;
            // Inserted first where it lies after, so that the other place stays where it was.
            if (into.innerEnd > e.end)
            {
                t.insert (into.innerEnd, moved);
                t.erase (e.begin, moved.size());
            }
            else
            {
                t.erase (e.begin, moved.size());
                t.insert (into.innerEnd, moved);
            }
            return true;
        }
        default: // an element's text at an edge
        {
            if (elements.empty())
                return false;
            const auto& e = r.pick (elements);
            const auto startEnd = t.find ('>', e.nameEnd);
            // For an empty element, startEnd + 1 equals innerEnd, so nothing is replaced and the
            // text goes right after it.
            if (startEnd == std::string::npos || startEnd + 1 > e.innerEnd)
                return false;
            t.replace (startEnd + 1, e.innerEnd - startEnd - 1, r.pick (edgeTexts()));
            return true;
        }
    }
}

//==============================================================================
// JSON text, by its tokens.
struct Token
{
    enum Type { string, numberOrWord, punctuation };
    size_t begin, end;
    Type type;
};

std::vector<Token> tokensOf (const Bytes& t)
{
    std::vector<Token> tokens;
    // At most 200000 tokens, to bound the scan.
    for (size_t i = 0; i < t.size() && tokens.size() < 200000;)
    {
        const auto c = t[i];
        // strchr also matches the terminating zero, so c != 0 keeps a zero byte out of whitespace;
        // it becomes punctuation.
        if (std::strchr (" \t\r\n", c) != nullptr && c != 0)
        {
            ++i;
            continue;
        }
        if (c == '"')
        {
            auto end = i + 1;
            while (end < t.size() && t[end] != '"')
                end += t[end] == '\\' ? 2 : 1;
            end = std::min (end + 1, t.size());
            tokens.push_back ({ i, end, Token::string });
            i = end;
        }
        else if (std::isalnum ((unsigned char) c) || c == '-' || c == '+' || c == '.')
        {
            auto end = i;
            // As above, the zero check keeps strchr from matching a zero byte. Numbers, true, null
            // and NaN all become one such token.
            while (end < t.size() && (std::isalnum ((unsigned char) t[end]) || std::strchr ("-+.", t[end]) != nullptr) && t[end] != 0)
                ++end;
            tokens.push_back ({ i, end, Token::numberOrWord });
            i = end;
        }
        else
        {
            tokens.push_back ({ i, i + 1, Token::punctuation });
            ++i;
        }
    }
    return tokens;
}

// The end of the value that starts at token index i (a token, or a bracketed whole).
size_t valueEnd (const Bytes& t, const std::vector<Token>& tokens, size_t i)
{
    if (tokens[i].type != Token::punctuation || (t[tokens[i].begin] != '{' && t[tokens[i].begin] != '['))
        return tokens[i].end;
    // Counts brackets only on punctuation tokens, so brackets inside strings are ignored and '{'
    // may close with ']'. For [1,{}], the depth goes 1, 2, 1, 0 and the end falls after the last
    // ']'.
    int depth = 0;
    for (auto k = i; k < tokens.size(); ++k)
        if (tokens[k].type == Token::punctuation)
        {
            const auto c = t[tokens[k].begin];
            depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
            if (depth == 0)
                return tokens[k].end;
        }
    // An unclosed bracket runs the value to the end of the text.
    return t.size();
}

bool mutateJson (Bytes& t, Random& r)
{
    const auto tokens = tokensOf (t);
    if (tokens.empty())
        return false;
    // The index is kept so case 3 can look at the tokens after this one.
    const auto i = r.below (tokens.size());
    const auto& token = tokens[i];

    static const std::vector<Bytes> values {
        "0", "-0", "1e309", "-1e309", "1e-400", "9223372036854775808", "123456789012345678901234567890", "NaN", "Infinity", "0x10",
        "01", "-", "true", "false", "null", "{}", "[]", "\"\"", "\"\\u0000\"", "\"\\ud800\"", "\"\\udc00\\ud800\"", "\"\\uZZZZ\"",
        "\"$product$\"", "\"$$\"", "\"$\"", "\"$a$b$c\"", "\"\\\"", "\"" + Bytes (5000, 'x') + "\"", "\"\xc3\x28\"", "\"\xed\xa0\x80\"",
    };

    // Cases 0 and 1 share a branch, so replacing a value is twice as likely as each other
    // mutation.
    switch (r.below (7))
    {
        case 0:
        case 1: // a value at an edge
            if (token.type == Token::punctuation)
                return false;
            t.replace (token.begin, token.end - token.begin, r.pick (values));
            return true;
        case 2: // a value nested in levels about the limit
        {
            const auto depth = r.pick (std::vector<size_t> { 63, 64, 65, 1000, 100000 });
            const bool arrays = r.chance (50);
            Bytes before, after;
            for (size_t k = 0; k < depth; ++k)
            {
                // Objects nest through a key "a", so each level is still a well-formed member.
                before += arrays ? "[" : "{\"a\":";
                after += arrays ? "]" : "}";
            }
            // Found before any edit; the closing run goes in first, so token.begin stays valid.
            const auto end = valueEnd (t, tokens, i);
            t.insert (end, after);
            t.insert (token.begin, before);
            return true;
        }
        case 3: // a member again, or very many times
        {
            // Needs a string key, then ':', then a value at i + 2.
            if (token.type != Token::string || i + 2 >= tokens.size() || t[tokens[i + 1].begin] != ':')
                return false;
            // The member from its key through the end of its value.
            const auto member = t.substr (token.begin, valueEnd (t, tokens, i + 2) - token.begin);
            const auto times = r.pick (std::vector<size_t> { 1, 100, 10001 });
            if (! fits (t, (member.size() + 1) * times))
                return false;
            Bytes run;
            for (size_t k = 0; k < times; ++k)
            {
                auto copy = member;
                // The number goes just after the key's opening quote, so "a" becomes "0a", "1a"
                // and so on. A single copy keeps the key, making a duplicate.
                if (times > 1 && member.size() > 1)
                    copy.insert (1, std::to_string (k)); // keys of their own
                run += "," + copy;
            }
            // The text is still unchanged here, so this end matches the one used for the member.
            t.insert (valueEnd (t, tokens, i + 2), run);
            return true;
        }
        case 4: // a token taken out
            t.erase (token.begin, token.end - token.begin);
            return true;
        case 5: // something put in between tokens
            t.insert (r.chance (50) ? token.begin : token.end,
                      r.pick (std::vector<Bytes> { ",", "]", "}", "{", "[", ":", "//x\n", "/*x*/", Bytes (1, '\0'), "\xff", "\xef\xbb\xbf", "\"", "\\", "NaN" }));
            return true;
        default: // cut at a token
            // Cuts before the token most of the time, else just after it.
            t.resize (r.chance (70) ? token.begin : token.end);
            return true;
    }
}

//==============================================================================
// JUCE's binary XML ("VC2!", the text's length, the text, a zero).
bool mutateBinaryXml (Bytes& b, Random& r)
{
    if (b.size() < 8)
        return false;
    // The stored length is clamped to the bytes present; a 100-byte input claiming 1000 gives 92.
    const auto length = (size_t) std::min<u64> (getNumber (b, 4, 4, false), b.size() - 8);
    auto text = b.substr (8, length);

    if (r.chance (70))
    {
        if (! mutateXml (text, r))
            return false;
        // Rewrapped with the text's new length and a zero, which drops anything that followed the
        // text.
        b = "VC2!" + number (text.size(), 4, false) + text + '\0';
        return true;
    }

    // Otherwise the wrapping is changed: the length, the mark, the trailing zero, added bytes, or
    // a zero inside the text. Cases 2 and 4 change nothing when their byte is absent, yet still
    // return true.
    switch (r.below (5))
    {
        case 0: setEdge (b, r, 4, 4, false); break;
        case 1: b.replace (0, 4, r.pick (std::vector<Bytes> { "VC2?", "VC1!", "vc2!", Bytes (4, '\0') })); break;
        case 2: if (! b.empty() && b.back() == '\0') b.pop_back(); break;
        case 3: b += randomBytes (r, 1 + r.below (16)); break;
        default: if (length > 0) b[8 + r.below (length)] = '\0'; break;
    }
    return true;
}

//==============================================================================
// Settings: JUCE's XML form (values in VALUE elements, the saved state in base 64 and the audio
// setup as XML escaped in an attribute), its binary form ("PROP", a count, names and values each
// ending in a zero byte) and that form packed by zlib ("CPRP").
Bytes unescapeXml (Bytes s)
{
    // &amp; comes last, so "&amp;lt;" becomes "&lt;" rather than "<".
    static const std::vector<std::pair<Bytes, Bytes>> entities { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&apos;", "'" }, { "&amp;", "&" } };
    for (const auto& [from, to] : entities)
        for (size_t at = 0; (at = s.find (from, at)) != std::string::npos; at += to.size())
            s.replace (at, from.size(), to);
    return s;
}

Bytes escapeXml (const Bytes& s)
{
    Bytes out;
    for (auto c : s)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : c == '&' ? "&amp;" : Bytes (1, c);
    return out;
}

// A state in JUCE's binary form mutated as one, or as plain bytes where no such mutation was made.
void mutateState (Bytes& state, Random& r)
{
    // Falls back to plain byte mutations, with the state itself as the only input to splice from.
    if (! mutateBinaryXml (state, r))
        mutateBytes (state, r, { state });
}

// A saved state in JUCE's base 64, mutated as a state.
bool mutateBase64State (Bytes& text, Random& r)
{
    juce::MemoryBlock block;
    // Text that does not decode is left unchanged, and false is returned.
    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text.data(), (int) text.size())))
        return false;
    Bytes state (static_cast<const char*> (block.getData()), block.getSize());
    mutateState (state, r);
    text = juce::MemoryBlock (state.data(), state.size()).toBase64Encoding().toStdString();
    return true;
}

bool mutateSettingsXml (Bytes& t, Random& r)
{
    // Half the time the document is mutated as plain XML.
    const auto choice = r.below (10);
    if (choice < 5)
        return mutateXml (t, r);

    // A value's text, taken as what it holds.
    const auto tags = tagsOf (t);
    std::vector<Attribute> values;
    // Choices 5–7 mutate the saved state; choices 8 and 9 mutate the other values, such as the
    // audio setup, as escaped XML.
    bool stateOnly = choice < 8;
    for (const auto& tag : tags)
    {
        const auto attributes = attributesOf (t, tag);
        bool isState = false;
        // The tag's name attribute decides; if there are several, the last one wins.
        for (const auto& a : attributes)
            if (t.compare (a.nameBegin, a.nameEnd - a.nameBegin, "name") == 0)
                isState = t.compare (a.valueBegin, a.valueEnd - a.valueBegin, "filterState") == 0;
        for (const auto& a : attributes)
            if (t.compare (a.nameBegin, a.nameEnd - a.nameBegin, "val") == 0 && isState == stateOnly)
                values.push_back (a);
    }
    if (values.empty())
        return false;
    const auto& a = r.pick (values);
    auto value = t.substr (a.valueBegin, a.valueEnd - a.valueBegin);
    if (stateOnly)
    {
        if (! mutateBase64State (value, r))
            return false;
    }
    else
    {
        value = unescapeXml (value);
        if (! mutateXml (value, r))
            return false;
        value = escapeXml (value);
    }
    t.replace (a.valueBegin, a.valueEnd - a.valueBegin, value);
    return true;
}

// The texts of a binary settings body (after the count), each with its zero byte.
std::vector<std::pair<size_t, size_t>> textsOf (const Bytes& body, size_t from)
{
    std::vector<std::pair<size_t, size_t>> texts;
    // At most 4096 texts are listed.
    for (auto at = from; at < body.size() && texts.size() < 4096;)
    {
        auto zero = body.find ('\0', at);
        // A last text with no zero runs to the end; its last byte is counted as its zero.
        if (zero == std::string::npos)
            zero = body.size() - 1;
        texts.push_back ({ at, zero + 1 - at });
        at = zero + 1;
    }
    return texts;
}

bool mutateBinarySettings (Bytes& b, Random& r, size_t bodyAt)
{
    // The texts begin after the 4-byte count at bodyAt.
    const auto texts = textsOf (b, bodyAt + 4);
    // Case 0 sets the count, case 1 mutates the saved state, and the other four change one text.
    switch (r.below (6))
    {
        case 0: setEdge (b, r, bodyAt, 4, false); return true;
        case 1: // the saved state after its name
            for (size_t i = 0; i + 1 < texts.size(); ++i)
                if (b.compare (texts[i].first, texts[i].second, Bytes ("filterState", 12)) == 0)
                {
                    // The value without its zero byte, which stays in place after the replacement.
                    auto value = b.substr (texts[i + 1].first, texts[i + 1].second - 1);
                    if (! mutateBase64State (value, r))
                        return false;
                    b.replace (texts[i + 1].first, texts[i + 1].second - 1, value);
                    return true;
                }
            return false;
        default:
        {
            if (texts.empty())
                return false;
            const auto& text = r.pick (texts);
            switch (r.below (4))
            {
                case 0: b.erase (text.first + text.second - 1, 1); break;                          // its zero byte gone
                case 1: b.insert (text.first, b.substr (text.first, text.second)); break;          // twice
                case 2: b.erase (text.first, text.second - 1); break;                              // empty
                default: b.insert (text.first, r.pick (std::vector<Bytes> { "\xc3\x28", "\xed\xa0\x80", "\xff", "<", "<!DOCTYPE x>" })); break;
            }
            return true;
        }
    }
}

bool mutatePackedSettings (Bytes& b, Random& r)
{
    if (r.chance (30))
        return false; // the packed bytes themselves, as plain bytes

    // Skips the 4-byte "CPRP" mark.
    juce::MemoryInputStream packed (b.data() + 4, b.size() - 4, false);
    juce::GZIPDecompressorInputStream unpacking (&packed, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryBlock unpacked;
    // Unpacks at most 4 MiB.
    unpacking.readIntoMemoryBlock (unpacked, 1 << 22);
    Bytes body (static_cast<const char*> (unpacked.getData()), unpacked.getSize());
    // Needs at least the 4-byte count.
    if (body.size() < 4 || ! mutateBinarySettings (body, r, 0))
        return false;

    juce::MemoryOutputStream out;
    {
        // Destroyed at the end of the scope, so every compressed byte is flushed into out before
        // it is read.
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.write (body.data(), body.size());
    }
    b = "CPRP" + Bytes (static_cast<const char*> (out.getData()), out.getDataSize());
    return true;
}

} // namespace

bool mutateText (Kind kind, Bytes& b, Random& r)
{
    switch (kind)
    {
        case Kind::binaryXml: return mutateBinaryXml (b, r);
        // The binary body starts after the 4-byte "PROP" mark.
        case Kind::binarySettings: return mutateBinarySettings (b, r, 4);
        case Kind::packedSettings: return mutatePackedSettings (b, r);
        case Kind::settingsXml: return mutateSettingsXml (b, r);
        case Kind::xml: return mutateXml (b, r);
        case Kind::json: return mutateJson (b, r);
        // Other kinds have no text mutation, so the caller is told nothing changed.
        default: return false;
    }
}
} // namespace vesk::fuzz::mutations
