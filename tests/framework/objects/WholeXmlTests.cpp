#include "framework/objects/BoundedFile.h"
#include "framework/objects/Utf8Text.h"
#include "framework/objects/WholeXml.h"
#include "instrument/AudioFixtures.h"
#include "support/HostileXml.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
using namespace vesk;
using namespace vesk::testing;

using hostile_xml::nested;
using hostile_xml::rawText;

juce::String quoteInClosingTag (int depth)
{
    return "<r>" + hostile_xml::quoteInClosingTag (depth) + "</r>";
}

juce::String strayClosingTagsInComment (int depth)
{
    return "<r>" + hostile_xml::strayClosingTagsInComment (depth) + "</r>";
}

// How deep the elements of a tree nest (the root is level 1), without recursion.
int depthOf (const juce::XmlElement& root)
{
    int deepest = 0;
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    while (! pending.empty())
    {
        const auto [element, level] = pending.back();
        pending.pop_back();
        if (element->isTextElement())
            continue;
        deepest = std::max (deepest, level);
        for (auto* child : element->getChildIterator())
            pending.emplace_back (child, level + 1);
    }
    return deepest;
}

// Runs job on a thread whose stack takes JUCE's reader, which recurses once per level, through
// any text of these tests; false when it did not end in time.
bool runWithLargeStack (std::function<void()> job)
{
    struct LargeStack : juce::Thread
    {
        std::function<void()> job;
        explicit LargeStack (std::function<void()> j) : juce::Thread ("JUCE XML reader", 512 * 1024 * 1024), job (std::move (j)) {}
        void run() override { job(); }
    } thread (std::move (job));

    if (! thread.startThread())
        return false;
    return thread.waitForThreadToExit (10 * 60 * 1000);
}

// Whether JUCE's reader moves over bytes as they are written. It measures a stretch with
// getAndAdvance, which ends a character at a byte that continues none, and steps with ++, which
// takes as many bytes as a lead byte announces. True when both agree on every character up to
// the end, and each is a character (no surrogate, at most U+10FFFF) written as the same bytes.
bool juceReadsAsWritten (const std::string& bytes)
{
    const auto text = rawText (bytes, 8); // zeros to run into, past the end
    const auto* end = text.getCharPointer().getAddress() + bytes.size();
    for (auto p = text.getCharPointer(); p.getAddress() < end;)
    {
        auto measured = p, stepped = p;
        const auto c = measured.getAndAdvance();
        ++stepped;
        if (c == 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) || measured.getAddress() != stepped.getAddress())
            return false;

        char written[8] = {};
        juce::CharPointer_UTF8 (written).write (c);
        if (std::memcmp (written, p.getAddress(), (size_t) (stepped.getAddress() - p.getAddress())) != 0)
            return false;
        p = stepped;
    }
    return true;
}

juce::String shown (const juce::String& text)
{
    const auto head = text.length() > 300 ? text.substring (0, 300) + "..." : text;
    return head.replace ("\r", "\\r").replace ("\n", "\\n");
}

TEST (WholeXml, HostileDocumentsAreRefusedWithTheReason)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason;
    };
    juce::String manyAttributes ("<p");
    for (int i = 0; i <= maxXmlAttributes; ++i)
        manyAttributes << " a" << i << "=\"\"";
    manyAttributes << "/>";

    // One more distinct name than allowed, as elements or as attributes of elements.
    juce::String manyElementNames ("<r>"), manyAttributeNames ("<r>");
    for (int i = 0; i < maxXmlNames; ++i)
    {
        manyElementNames << "<n" << i << "/>";
        manyAttributeNames << "<e a" << i << "=\"\"/>";
    }
    manyElementNames << "</r>";
    manyAttributeNames << "</r>";

    const Case cases[] = {
        { "30,000 nested elements", nested (30000), "nest deeper than 256" },
        { "one level too deep", nested (maxXmlDepth + 1), "nest deeper than 256" },
        { "one empty element too deep", juce::String::repeatedString ("<a>", maxXmlDepth) + "<b/>" + juce::String::repeatedString ("</a>", maxXmlDepth), "nest deeper" },
        { "deep inside a real root", "<preset>" + nested (5000) + "</preset>", "nest deeper" },
        { "quote in a closing tag, 300 levels", quoteInClosingTag (300), "closing tag holds more than a name" },
        { "quote in a closing tag, 30,000 levels", quoteInClosingTag (30000), "closing tag holds more than a name" },
        { "stray closing tags in a comment, 300 levels", strayClosingTagsInComment (300), "nest deeper than 256" },
        { "stray closing tags in a comment, 30,000 levels", strayClosingTagsInComment (30000), "nest deeper than 256" },
        { "a stray closing tag", "<r></x><a/></r>", "</x> closes <r>" },
        { "a closing tag before any element", "</a><a/>", "not well-formed" },
        { "self-referencing entity", R"(<?xml version="1.0"?><!DOCTYPE p [<!ENTITY e "&e;&e;">]><p a="&e;"/>)", "DTD" },
        { "entities doubling", R"(<!DOCTYPE p [<!ENTITY a "xx"><!ENTITY b "&a;&a;">]><p>&b;</p>)", "DTD" },
        { "external DTD", R"(<!DOCTYPE p SYSTEM "/etc/passwd"><p/>)", "DTD" },
        { "declaration inside the root", "<p><!ELEMENT p ANY></p>", "DTD" },
        { "entity in text", "<p>&secret;</p>", "entity" },
        { "entity in an attribute", "<p name=\"x &secret; y\"/>", "entity" },
        { "a bare ampersand", "<p>R & B</p>", "starts no reference" },
        { "character reference to nothing", "<p>&#0;</p>", "names no character" },
        { "character reference past Unicode", "<p>&#x110000;</p>", "names no character" },
        { "character reference with letters", "<p>&#6a5;</p>", "malformed" },
        { "processing instruction then text", "<p><?pi?>text</p>", "processing instruction" },
        { "processing instruction, space, text", "<p>a <?pi?> b</p>", "processing instruction" },
        { "unquoted value", "<p a=1/>", "not quoted" },
        { "attribute given twice", "<p a=\"1\" a=\"2\"/>", "given twice" },
        { "attributes not apart", "<p a=\"1\"b=\"2\"/>", "unexpected 'b'" },
        { "too many attributes", manyAttributes, "more than 256 attributes" },
        { "too many element names", manyElementNames, "more than 4096 distinct element and attribute names" },
        { "too many attribute names", manyAttributeNames, "more than 4096 distinct" },
        // Strings made from bytes without decoding them: the reader checks what it is given.
        { "a lead byte at the end", rawText ("<p/><!-- \xf1"), "not UTF-8 text: a sequence cut short at byte 9" },
        { "lead bytes in a comment after the root", rawText ("<p/>" + hostile_xml::leadBytesInComment (100000)), "not UTF-8" },
        { "a continuation byte in a name", rawText ("<p\x80/>"), "continuation byte without a lead byte at byte 2" },
        { "an encoded surrogate in CDATA", rawText ("<p><![CDATA[\xed\xa0\x80]]></p>"), "encoded surrogate" },
        { "space before the name", "< p/>", "no name" },
        { "comment inside a tag", "<p <!--c--> a=\"1\"/>", "unexpected '<'" },
        { "cut inside a closing tag", "<p><c v=\"1\"/></", "cut short" },
        { "cut in an element", "<p><c v=\"1\"/></p", "cut short" },
        { "cut in a value", "<p a=\"1", "cut short" },
        { "cut in a tag", "<p a=\"1\"", "cut short" },
        { "cut in content", "<p>text", "cut short" },
        { "cut in a comment", "<p/><!-- >", "cut short" },
        { "\"<!-->\" opening a comment never closed", "<p><!--></p>", "cut short" },
        { "cut in CDATA", "<p><![CDATA[x]]</p>", "cut short" },
        { "cut in a processing instruction", "<?xml version=\"1.0\"", "cut short" },
        { "text after the root", "<p/>trailing", "more follows the root" },
        { "a second root", "<p/><q/>", "more follows the root" },
        { "not XML", "this is <not xml>", "text stands before" },
        { "empty", "", "empty" },
        { "only a comment", "<!-- c -->", "no element" },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_EQ (parseWholeXml (c.text, false, &why), nullptr) << c.what;
        EXPECT_TRUE (why.contains (c.reason)) << c.what << ": " << why;
        EXPECT_EQ (parseWholeXml (c.text, true), nullptr) << c.what << " (outer element only)";
    }
}

TEST (WholeXml, ReadsWhatJuceReadsWithoutRecursion)
{
    const std::pair<const char*, juce::String> cases[] = {
        { "as deep as allowed", nested (maxXmlDepth) },
        { "stray-closing-tag trick just within the limit", strayClosingTagsInComment (maxXmlDepth - 1) },
        { "declaration, comment and CDATA", R"(<?xml version="1.0"?><!-- <!DOCTYPE x> --><p><![CDATA[<!ENTITY e "x"> &e;]]></p>)" },
        { "escaped text", R"(<p a="R&amp;B &lt;&GT; &#65;&#x42; > </a>">Rock &amp; roll &quot;</p>)" },
        { "text around comments and elements", "<p> a <!-- c --> b <q/>\r\n c\rd <?pi x?><q/> </p >" },
        { "white space alone and CDATA of it", "<p>  <q/>\n\t<![CDATA[  ]]><![CDATA[]]></p>" },
        { "quotes and '>' in values", "<p a='\">' b = \"'&apos;\" c=\"&#x10FFFF;\"/>" },
        { "names JUCE takes", "<n:a.b-c_d x.y-z=\"1\"><_x/></n:a.b-c_d>" },
        { "comments and instructions around the root", "\n<!-- a --><?pi?>\n<p/><!-- b -->\n<?pi?>  " },
        { "as many distinct names as allowed", [] {
              juce::String names ("<r a=\"1\">");
              for (int i = 2; i < maxXmlNames; ++i)
                  names << "<n" << i << " a=\"" << i << "\"/>";
              return names + "</r>";
          }() },
        { "an attribute value of many references", "<p v=\"" + juce::String::repeatedString ("&amp;&#x10FFFF;x", 20000) + "\"/>" },
    };
    for (const auto& [what, text] : cases)
    {
        juce::String why;
        auto element = parseWholeXml (text, false, &why);
        ASSERT_NE (element, nullptr) << what << ": " << why;
        EXPECT_TRUE (element->isEquivalentTo (juce::parseXML (text).get(), false)) << what;

        auto outer = parseWholeXml (text, true);
        ASSERT_NE (outer, nullptr) << what;
        EXPECT_TRUE (outer->isEquivalentTo (juce::XmlDocument (text).getDocumentElement (true).get(), false)) << what;
        EXPECT_EQ (outer->getNumChildElements(), 0) << what;
    }
}

// Builds the texts the differential test feeds to both readers.
class TrickyTexts
{
public:
    struct Text
    {
        juce::String text;
        bool wellFormed; // XML without DTD that the plug-in's reader must take when it is shallow enough
    };

    // Bytes that are not UTF-8, and the well-formed text they were made from (its twin).
    struct Bytes
    {
        std::string bytes;
        juce::String twin;
    };

    std::vector<Text> all()
    {
        std::vector<Text> texts;
        for (int depth : { 255, 256, 257, 300 })
        {
            texts.push_back ({ quoteInClosingTag (depth), false });
            texts.push_back ({ strayClosingTagsInComment (depth), false });
            texts.push_back ({ nested (depth), true });
            texts.push_back ({ "<r>" + nested (depth - 1) + "</r>", true });
        }
        for (int i = 0; i < 3000; ++i)
            texts.push_back ({ document(), true });
        for (int i = 0; i < 500; ++i)
            texts.push_back ({ written(), true });
        for (int i = 0; i < 6000; ++i)
        {
            const auto soup = tokenSoup();
            texts.push_back ({ random.nextBool() ? "<r>" + soup + "</r>" : soup, false });
        }
        return texts;
    }

    // Well-formed texts with one of their characters of more than one byte (in a comment, CDATA,
    // a processing instruction, an attribute value or text) replaced by bytes that are not UTF-8,
    // or with such bytes at their end.
    std::vector<Bytes> notUtf8()
    {
        static const char* const faults[] = {
            "\xe2\x82", "\xf1", "\xf0\x9f\x8e", "\xc3",                       // cut short
            "\xf1" "aaa" "\xf1" "aaa" "\xf1" "aaa", "\xe2" "a",                  // malformed: before more text
            "\x80", "\xbf\xbf", "\xac",                                         // lone continuation bytes
            "\xc0", "\xc1", "\xf5", "\xf8", "\xfb", "\xfc", "\xfe", "\xff",          // bytes UTF-8 never uses
            "\xf8\x88\x80\x80\x80", "\xfc\x84\x80\x80\x80\x80",
            "\xc0\xbc", "\xc1\xbf", "\xe0\x80\xbc", "\xf0\x82\x82\xac",           // overlong forms
            "\xed\xa0\x80", "\xed\xbf\xbf", "\xed\xa0\xbd\xed\xb8\x80",            // encoded surrogates
            "\xf4\x90\x80\x80", "\xf7\xbf\xbf\xbf",                               // above U+10FFFF
        };
        std::vector<Bytes> texts;
        while (texts.size() < 3000)
        {
            const auto twin = random.nextInt (4) == 0 ? written() : document();
            const std::string utf8 (twin.toRawUTF8());
            std::vector<size_t> characters;
            for (size_t i = 0; i < utf8.size(); ++i)
                if ((unsigned char) utf8[i] >= 0xc0)
                    characters.push_back (i);

            const std::string fault (pick (faults));
            if (characters.empty() || random.nextInt (10) == 0)
            {
                texts.push_back ({ utf8 + fault, twin });
                continue;
            }
            const auto at = characters[(size_t) random.nextInt ((int) characters.size())];
            const auto length = (size_t) ((unsigned char) utf8[at] >= 0xe0 ? 3 : 2);
            texts.push_back ({ utf8.substr (0, at) + fault + utf8.substr (at + length), twin });
        }
        return texts;
    }

private:
    juce::Random random { 20261214 };

    template <typename T, size_t n>
    const T& pick (const T (&items)[n])
    {
        return items[(size_t) random.nextInt ((int) n)];
    }

    // A well-formed document: quotes, ">" and markup-like text wherever XML allows them.
    juce::String document()
    {
        static const char* const prologs[] = { "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n", "<!-- <a> \"' -->", " \r\n<?pi ?>\t", "<!---->" };
        static const char* const epilogs[] = { "", "\n", "<!-- </r> -->", "<?pi \"?>", " \r\n " };
        const int depth = random.nextInt (10) == 0 ? 250 + random.nextInt (10) : 1 + random.nextInt (6);
        return juce::String (pick (prologs)) + element (depth) + pick (epilogs);
    }

    juce::String element (int levels)
    {
        // ASCII names only: JUCE takes other letters into names as the C library's locale has it.
        static const char* const names[] = { "a", "b", "Quelix", "x.y", "n-1", "_u", "ns:t", "VALUE" };
        static const char* const spaces[] = { " ", "\n  ", "\t", "\r\n" };
        const juce::String name (juce::CharPointer_UTF8 (pick (names)));

        juce::String tag ("<" + name);
        static const char* const attributeNames[] = { "a", "val", "x-y", "z.1", "id" };
        juce::StringArray used;
        for (int i = random.nextInt (4); --i >= 0;)
        {
            const juce::String attribute (pick (attributeNames));
            if (used.contains (attribute))
                continue;
            used.add (attribute);
            const bool single = random.nextBool();
            tag << pick (spaces) << attribute << (random.nextBool() ? "=" : " = ") << (single ? "'" : "\"")
                << attributeValue (single ? '\'' : '"') << (single ? "'" : "\"");
        }
        if (random.nextBool())
            tag << pick (spaces);

        if (levels <= 1 && random.nextBool())
            return tag + "/>";

        tag << ">";
        const int parts = levels > 10 ? 1 : random.nextInt (5);
        bool childPlaced = levels <= 1;
        for (int i = 0; i < parts || ! childPlaced; ++i)
        {
            switch (random.nextInt (childPlaced ? 6 : 7))
            {
                case 0: tag << text(); break;
                case 1: tag << "<!--" << pick (commentTexts) << "-->"; break;
                case 2: tag << "<![CDATA[" << pick (cdataTexts) << "]]>"; break;
                // A processing instruction only before markup: JUCE's reader never finishes
                // text that follows one.
                case 3: tag << "<?pi " << juce::String (pick (commentTexts)).replace ("?>", "") << "?><![CDATA[]]>"; break;
                case 4: tag << pick (spaces); break;
                case 5: tag << "&#" << (random.nextBool() ? "x2f;" : "10;"); break;
                default: tag << element (levels - 1); childPlaced = true; break;
            }
        }
        return tag + "</" + name + (random.nextBool() ? ">" : " >");
    }

    juce::String attributeValue (char quote)
    {
        static const char* const pieces[] = { ">", "'", "\"", "</a>", "<!--", "-->", "]]>", "&amp;", "&lt;", "&GT;", "&#65;",
                                              "&#x42;", "&quot;", "&apos;", " \t ", "\r\n", "\xe2\x82\xac", "x", "" };
        juce::String value;
        for (int i = random.nextInt (4); --i >= 0;)
        {
            const juce::String piece (juce::CharPointer_UTF8 (pick (pieces)));
            if (! piece.containsChar ((juce::juce_wchar) quote))
                value << piece;
        }
        return value;
    }

    juce::String text()
    {
        static const char* const pieces[] = { "x", " ", ">", "'", "\"", "]]", "--", "&gt;", "&#10;", "&#32;", "&amp;", "\r\n", "\r", "\n\t", "\xe2\x82\xac" };
        juce::String t;
        for (int i = 1 + random.nextInt (4); --i >= 0;)
            t << juce::String (juce::CharPointer_UTF8 (pick (pieces)));
        return t;
    }

    static constexpr const char* commentTexts[] = { "", " <a> ", "\"", "'", ">", "- -", "<!-- ", "</r>", "?>", "\xe2\x82\xac" };
    static constexpr const char* cdataTexts[] = { "", "</a>", "<!-- \"' ]] >", "&e;", "<![CDATA[", "\r\n", "\xc3\xa9]]" };

    // What JUCE's own writer makes of a tree with awkward text: as the plug-in's files and
    // states are written. Text may stand before elements too, at any level.
    juce::String written()
    {
        juce::XmlElement root ("Quelix");
        auto* parent = &root;
        for (int level = 0, levels = 1 + random.nextInt (5); level < levels; ++level)
        {
            if (random.nextInt (4) == 0)
                parent->addTextElement (awkward());
            auto* child = parent->createNewChildElement (level % 2 == 0 ? "preset" : "parameters");
            child->setAttribute ("name", awkward());
            child->setAttribute ("value", random.nextDouble() * 1e6);
            if (random.nextBool())
                parent->createNewChildElement ("p")->setAttribute ("path", awkward());
            parent = child;
        }
        parent->addTextElement (awkward());

        auto format = juce::XmlElement::TextFormat();
        if (random.nextBool())
            format = format.singleLine();
        if (random.nextBool())
            format = format.withoutHeader();
        format.lineWrapLength = random.nextBool() ? 60 : 0;
        return root.toString (format);
    }

    juce::String awkward()
    {
        static const char* const pieces[] = { "<", ">", "&", "\"", "'", "\x01", "\t", "\r\n", " ", "\xc3\xa9", "]]>", "x" };
        juce::String s;
        for (int i = random.nextInt (6); --i >= 0;)
            s << juce::String (juce::CharPointer_UTF8 (pick (pieces)));
        return s;
    }

    // Fragments in random order: markup cut and mixed in every way. No processing instructions
    // (JUCE's reader never finishes text after one) and no entity declarations (JUCE's reader
    // expands a self-referencing one until its stack runs out).
    juce::String tokenSoup()
    {
        static const char* const tokens[] = { "<a>", "</a>", "<b x=\"1\">", "</b>", "<a/>", "\"", "'", ">", "<", "/>", "</w \">",
                                              "</a '>'>", "<!--", "-->", "<!-->", "<!--->", "<![CDATA[", "]]>", "<!DOCTYPE a>",
                                              "<!", "&amp;", "&e;", "&", "&#65;", "&#x;", "x", " ", "\r\n", "=", "a=\"", "<a x='>'>",
                                              "<a x=\">\">", "</a >", "< a>" };
        juce::String soup;
        for (int i = 1 + random.nextInt (12); --i >= 0;)
            soup << pick (tokens);
        return soup;
    }
};

// The plug-in's reader against JUCE's on texts made to tell them apart: whatever the plug-in's
// reader takes is no deeper than the limit and reads exactly as JUCE reads it; every well-formed
// text without DTD within the limit that JUCE takes, it takes too. Bytes that are not UTF-8, in
// every place of a text, are refused both when decoded and when handed to the reader as they are;
// JUCE's reader would not read them as written (its reader is not run on them: it runs past the
// end of such texts, or never ends), while it reads each text they were made from as written.
TEST (WholeXml, AgreesWithJucesReaderOnTrickyTexts)
{
    TrickyTexts tricky;
    const auto texts = tricky.all();
    const auto notUtf8 = tricky.notUtf8();
    juce::StringArray failures;
    int accepted = 0;

    ASSERT_TRUE (runWithLargeStack ([&] {
        for (const auto& t : texts)
        {
            const auto& text = t.text;
            auto fail = [&] (const juce::String& what) { failures.add (what + ": " + shown (text)); };

            const auto ours = parseWholeXml (text);
            // JUCE's reader is asked only where the answer is compared: on some malformed texts
            // it reads past the end of its own strings, which the sanitizer build reports.
            const auto theirs = ours != nullptr || t.wellFormed ? juce::parseXML (text) : nullptr;

            if (ours != nullptr)
            {
                ++accepted;
                if (depthOf (*ours) > maxXmlDepth)
                    fail ("taken, deeper than the limit");
                if (! ours->isEquivalentTo (theirs.get(), false))
                    fail ("taken, read differently from JUCE");

                const auto outer = parseWholeXml (text, true);
                if (outer == nullptr || ! outer->isEquivalentTo (juce::XmlDocument (text).getDocumentElement (true).get(), false))
                    fail ("outer element read differently from JUCE");
            }
            else if (t.wellFormed && theirs != nullptr && depthOf (*theirs) <= maxXmlDepth)
            {
                juce::String why;
                parseWholeXml (text, false, &why);
                fail ("well-formed, refused: " + why);
            }
        }

        for (const auto& t : notUtf8)
        {
            auto fail = [&] (const juce::String& what) { failures.add (what + ": " + shown (t.twin)); };
            juce::String decoded, why, readerWhy;
            if (decodeUtf8Text (t.bytes.data(), t.bytes.size(), decoded, &why) || ! why.startsWith ("it is not UTF-8 text: "))
                fail ("not UTF-8, decoded: " + why);
            if (parseWholeXml (rawText (t.bytes), false, &readerWhy) != nullptr || ! readerWhy.startsWith ("it is not UTF-8 text: "))
                fail ("not UTF-8, read: " + readerWhy);

            if (juceReadsAsWritten (t.bytes))
                fail ("not UTF-8, yet JUCE reads it as written");
            if (! juceReadsAsWritten (t.twin.toStdString()))
                fail ("UTF-8, yet JUCE does not read it as written");
        }
    }));

    EXPECT_TRUE (failures.isEmpty()) << failures.size() << " texts, the first ones:\n"
                                     << failures.joinIntoString ("\n", 0, 10);
    // The texts must exercise both sides.
    EXPECT_GT (accepted, 3000);
    EXPECT_LT (accepted, (int) texts.size() - 3000);
}

TEST (WholeXml, BinaryXmlBlocksAreReadThroughTheSameReader)
{
    using hostile_xml::binaryXml;
    auto announcing = [] (juce::MemoryBlock block, juce::uint32 length) {
        length = juce::ByteOrder::swapIfBigEndian (length);
        block.copyFrom (&length, 4, 4);
        return block;
    };

    const auto good = binaryXml ("<Quelix guiw=\"300\"><a/></Quelix>");
    auto state = parseBinaryXml (good.getData(), good.getSize());
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getIntAttribute ("guiw"), 300);

    // A block as long as allowed is read; the text ends at its zero byte.
    juce::MemoryOutputStream largest;
    largest << "<Quelix v=\"";
    while (largest.getDataSize() < (size_t) maxBinaryXmlBytes - 4)
        largest << "x";
    largest << "\"/>";
    const auto largestBlock = binaryXml (largest.toString());
    ASSERT_EQ (largestBlock.getSize(), (size_t) maxBinaryXmlBytes + 8);
    ASSERT_NE (parseBinaryXml (largestBlock.getData(), largestBlock.getSize()), nullptr);

    const std::pair<juce::MemoryBlock, const char*> refused[] = {
        { announcing (largestBlock, (juce::uint32) maxBinaryXmlBytes + 1), "larger than 16777216 bytes" },
        { binaryXml ("<Quelix/>" + hostile_xml::leadBytesInComment (100000)), "not UTF-8 text: a malformed sequence at byte 13 (0xF1)" },
        { binaryXml ("<Quelix/>" + hostile_xml::leadBytesInComment (10)), "not UTF-8 text: a malformed sequence at byte 13" },
        { binaryXml (std::string ("<Quelix a=\"\xc0\xbc\"/>")), "overlong form at byte 11" },
        { binaryXml (quoteInClosingTag (30000)), "closing tag" },
        { binaryXml (strayClosingTagsInComment (30000)), "nest deeper" },
        { announcing (binaryXml ("<Quelix/>"), 1000), "cut short" },
        { juce::MemoryBlock ("<Quelix/>", 9), "not a saved state" },
        { {}, "not a saved state" },
    };
    for (const auto& [data, reason] : refused)
    {
        juce::String why;
        EXPECT_EQ (parseBinaryXml (data.getData(), data.getSize(), &why), nullptr) << reason;
        EXPECT_TRUE (why.contains (reason)) << why;
    }
}

TEST (WholeXml, FilesAreReadOnlyWhenRegularAndSmallEnough)
{
    TempFolder temp;
    LogCatcher log;
    const auto good = temp.file ("good.xml");
    good.replaceWithText ("<paths><path path=\"/x\"/></paths>");
    ASSERT_NE (readWholeXmlFile (good, 1000), nullptr);
    EXPECT_TRUE (log.lines.isEmpty());

    const auto fifo = temp.file ("fifo.xml");
    ASSERT_TRUE (makeFifo (fifo));
    const auto zero = temp.file ("zero.xml");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto deep = temp.file ("deep.xml");
    deep.replaceWithText (nested (30000));
    const auto latin1 = temp.file ("latin1.xml");
    latin1.replaceWithData ("<p name=\"caf\xe9\"/>", 16);
    const auto utf16 = temp.file ("utf16.xml");
    utf16.replaceWithText ("<p/>", true, true, nullptr);

    const std::pair<juce::File, const char*> refused[] = {
        { fifo, "not a regular file" },
        { zero, "not a regular file" },
        { temp.dir, "not a regular file" },
        { good, "larger than 10 bytes" },
        { deep, "nest deeper" },
        { latin1, "not UTF-8 text: a malformed sequence at byte 12 (0xE9)" },
        { utf16, "not UTF-8 text: a byte that UTF-8 never uses at byte 0 (0xFF)" },
    };
    for (const auto& [file, reason] : refused)
    {
        log.lines.clear();
        EXPECT_EQ (readWholeXmlFile (file, file == good ? 10 : 1000000), nullptr) << file.getFullPathName();
        ASSERT_EQ (log.lines.size(), 1) << file.getFullPathName();
        EXPECT_TRUE (log.lines[0].contains (file.getFullPathName()) && log.lines[0].contains (reason)) << log.lines[0];
    }

    // A file that isn't there is no news.
    log.lines.clear();
    EXPECT_EQ (readWholeXmlFile (temp.file ("missing.xml"), 1000), nullptr);
    EXPECT_TRUE (log.lines.isEmpty());
}

// A refusal quotes what it refused; control characters in it (a terminal's escape sequences, line
// breaks that would fake further lines) reach the log escaped, each refusal as one line.
TEST (WholeXml, RefusalsAreLoggedOnceWithControlCharactersEscaped)
{
    TempFolder temp;
    const auto newline = temp.file ("two\nlines.xml");
    newline.replaceWithText ("<p>");
    const auto escape = temp.file ("escape.xml");
    escape.replaceWithText ("<p \x1b]0;owned\x07 a=\"1\"/>");
    const auto c1 = temp.file ("c1.xml");
    c1.replaceWithText (juce::String::fromUTF8 ("<p \xc2\x9b" "31m/>"));

    const std::pair<juce::File, const char*> cases[] = {
        { newline, "two\\x0alines.xml was ignored: it is cut short." },
        { escape, "unexpected '\\x1b' in the tag <p>" },
        { c1, "unexpected '\\x9b' in the tag <p>" },
    };
    for (const auto& [file, shown] : cases)
    {
        LogCatcher log;
        EXPECT_EQ (readWholeXmlFile (file, 1000), nullptr);
        ASSERT_EQ (log.lines.size(), 1) << shown;
        EXPECT_TRUE (log.lines[0].contains (shown)) << log.lines[0];
        for (auto p = log.lines[0].getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (c < 0x20 || (c >= 0x7f && c <= 0x9f)) << log.lines[0];
        }
    }
    EXPECT_EQ (escapeControlCharacters (juce::String::fromUTF8 ("a\\b\tc\xc2\x9b\x7f\xc3\xa9")), juce::String::fromUTF8 ("a\\\\b\\x09c\\x9b\\x7f\xc3\xa9"));
}

} // namespace
