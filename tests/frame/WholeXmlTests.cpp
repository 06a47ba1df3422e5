/*
 * Checks parseWholeXml and readWholeXmlFile: text with nesting past maxXmlDepth, a DTD, an entity
 * reference, truncation or malformed markup is refused with a reason, while ordinary documents
 * parse to the same tree juce::parseXML gives. Files are read only when they are regular and
 * within the size limit, and each refusal is logged once with the path and reason.
 */
#include "frame/WholeXml.h"
#include "instrument/AudioFixtures.h"
#include "support/LogCatcher.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk;
using namespace vesk::testing;

// Emits depth opening tags followed by as many closing ones, e.g. nested (2) gives <a><a></a></a>.
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}


TEST (WholeXml, HostileDocumentsAreRefusedBeforeParsingWithTheReason)
{
    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason;
    };
    // Each reason is matched as a substring of why, so a short phrase like "nest deeper" also
    // accepts the full message with its limit.
    const Case cases[] = {
        { "30,000 nested elements", nested (30000), "nest deeper than 256" },
        { "one level too deep", nested (maxXmlDepth + 1), "nest deeper than 256" },
        { "deep inside a real root", "<preset>" + nested (5000) + "</preset>", "nest deeper" },
        { "self-referencing entity", R"(<?xml version="1.0"?><!DOCTYPE p [<!ENTITY e "&e;&e;">]><p a="&e;"/>)", "DTD" },
        { "entities doubling", R"(<!DOCTYPE p [<!ENTITY a "xx"><!ENTITY b "&a;&a;">]><p>&b;</p>)", "DTD" },
        { "external DTD", R"(<!DOCTYPE p SYSTEM "/etc/passwd"><p/>)", "DTD" },
        { "entity in text", "<p>&secret;</p>", "entity" },
        { "entity in an attribute", "<p name=\"x &secret; y\"/>", "entity" },
        { "cut inside a closing tag", "<p><c v=\"1\"/></", "cut short" },
        { "cut in an element", "<p><c v=\"1\"/></p", "cut short" },
        { "cut in a comment", "<p/><!-- >", "cut short" },
        { "not XML", "this is <not xml>", "not well-formed" },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_EQ (parseWholeXml (c.text, false, &why), nullptr) << c.what;
        EXPECT_TRUE (why.contains (c.reason)) << c.what << ": " << why;
        // The second call passes true and no reason pointer, and the document must still be
        // refused.
        EXPECT_EQ (parseWholeXml (c.text, true), nullptr) << c.what << " (outer element only)";
    }
}

TEST (WholeXml, OrdinaryDocumentsReadWhole)
{
    // Depth exactly maxXmlDepth is accepted while maxXmlDepth + 1 is refused, so the limit is
    // inclusive; markup-like text inside a comment or CDATA must not trip the DTD or entity
    // checks.
    const std::pair<const char*, juce::String> cases[] = {
        { "as deep as allowed", nested (maxXmlDepth) },
        { "declaration, comment and CDATA", R"(<?xml version="1.0"?><!-- <!DOCTYPE x> --><p><![CDATA[<!ENTITY e "x"> &e;]]></p>)" },
        { "escaped text", R"(<p a="R&amp;B &lt;&GT; &#65;&#x42; > </a>">Rock &amp; roll &quot;</p>)" },
    };
    for (const auto& [what, text] : cases)
    {
        juce::String why;
        auto element = parseWholeXml (text, false, &why);
        ASSERT_NE (element, nullptr) << what << ": " << why;
        EXPECT_TRUE (element->isEquivalentTo (juce::parseXML (text).get(), false)) << what;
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
    // A symbolic link to a device must be refused as not a regular file.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto deep = temp.file ("deep.xml");
    deep.replaceWithText (nested (30000));

    const std::pair<juce::File, const char*> refused[] = {
        { fifo, "not a regular file" },
        { zero, "not a regular file" },
        { temp.dir, "not a regular file" },
        { good, "larger than 10 bytes" },
        { deep, "nest deeper" },
    };
    for (const auto& [file, reason] : refused)
    {
        log.lines.clear();
        // good gets a 10-byte limit so only its size fails; the others get a large limit so the
        // reason checked is the one listed.
        EXPECT_EQ (readWholeXmlFile (file, file == good ? 10 : 1000000), nullptr) << file.getFullPathName();
        ASSERT_EQ (log.lines.size(), 1) << file.getFullPathName();
        EXPECT_TRUE (log.lines[0].contains (file.getFullPathName()) && log.lines[0].contains (reason)) << log.lines[0];
    }

    // A file that isn't there is no news.
    log.lines.clear();
    EXPECT_EQ (readWholeXmlFile (temp.file ("missing.xml"), 1000), nullptr);
    EXPECT_TRUE (log.lines.isEmpty());
}
} // namespace
