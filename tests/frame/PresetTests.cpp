/*
 * Tests for preset XML handling: the equivalence rule behind preset comparison, construction from
 * a type, a copy, an element or a file, rejection of unreadable or oversized files, and UTF-8
 * writing that reads back. The two helpers in the anonymous namespace keep each test short: one
 * parses inline XML, the other gives a throwaway folder for file cases. Each test builds its own
 * presets, so no state is shared between them.
 */
#include <gtest/gtest.h>

#include "frame/Preset.h"
#include "tests/support/LogCatcher.h"

using vesk::Preset;

namespace
{
// Parses XML text; a failed parse is reported as a non-fatal failure that quotes the input.
std::unique_ptr<juce::XmlElement> xml (const char* text)
{
    auto e = juce::parseXML (juce::String (text));
    EXPECT_NE (e, nullptr) << text;
    return e;
}

// Uses the unique path of a temporary file as a folder name, creating it on construction and
// deleting it with everything inside on destruction.
struct TempFolder
{
    juce::TemporaryFile temp;
    // This initialiser reads temp, so temp must stay declared above dir, because members are
    // initialised in declaration order.
    juce::File dir = temp.getFile();
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File write (const char* name, const juce::String& text) const
    {
        auto f = dir.getChildFile (name);
        f.replaceWithText (text);
        return f;
    }
};
} // namespace

TEST (Preset, EquivalenceTable)
{
    struct Case { const char* a; const char* b; bool same; const char* why; };
    // Each row gives two documents, whether presetsEquivalent should call them the same, and the
    // reason that is printed on failure. The rows pin down the ignored id attributes, the numeric
    // tolerance, exact text and names, attribute order versus child order, and recursion into
    // children.
    const Case cases[] = {
        { R"(<p id="1" refid="7" x="1"/>)", R"(<p id="2" refid="8" x="1"/>)", true, "id and refid values ignored" },
        { R"(<p x="1"/>)", R"(<p x="1" id="2"/>)", false, "an extra id still counts" },
        { R"(<p Id="1"/>)", R"(<p Id="2"/>)", false, "only exactly id is skipped" },
        { R"(<p portid_1_0="6caec9af" portid_0_0="0dac76ca"/>)", R"(<p portid_1_0="d2caa4e8" portid_0_0="54e8ccdb"/>)", true,
          "port ids are ids too" },
        { R"(<p portid_1_0="a"/>)", R"(<p portid_1_0="a" portid_1_1="b"/>)", false, "an extra port id still counts" },
        { R"(<p x="0.5"/>)", R"(<p x="0.5000000001"/>)", true, "within 1e-9" },
        { R"(<p x="0.5"/>)", R"(<p x="0.500000002"/>)", false, "beyond 1e-9" },
        { R"(<p x="0.5"/>)", R"(<p x="4.794967296"/>)", false, "2^32 apart after scaling" },
        { R"(<p x="-1.25"/>)", R"(<p x="-1.2500000000"/>)", true, "same number, other text" },
        { R"(<p x=""/>)", R"(<p x="0"/>)", true, "empty reads as zero" },
        { R"(<p x="99999999999999999999999"/>)", R"(<p x="99999999999999999999999"/>)", true, "huge numbers" },
        { R"(<p x="99999999999999999999999"/>)", R"(<p x="88888888888888888888888"/>)", false, "huge numbers differ" },
        { R"(<p x="abc"/>)", R"(<p x="ABC"/>)", false, "text is case-sensitive" },
        { R"(<p x="0"/>)", R"(<p x="x"/>)", false, "number against text" },
        { R"(<p x="x"/>)", R"(<p x="0"/>)", false, "text against number" },
        { R"(<p x="1e-05"/>)", R"(<p x="1e-5"/>)", false, "exponents compare as text" },
        { R"(<p x="1"/>)", R"(<p X="1"/>)", false, "attribute names are exact" },
        { R"(<p a="1" b="2"/>)", R"(<p b="2" a="1"/>)", true, "attribute order" },
        { R"(<p/>)", R"(<q/>)", true, "tags are not compared" },
        { R"(<p><a v="1"/><b v="2"/></p>)", R"(<p><b v="2"/><a v="1"/></p>)", false, "child order" },
        { R"(<p><a v="1"/><b/></p>)", R"(<p><x v="1"/><y/></p>)", true, "child tags not compared" },
        { R"(<p><a/></p>)", R"(<p><a/><a/></p>)", false, "child count" },
        { R"(<p><a><b v="1"/></a></p>)", R"(<p><a><b v="2"/></a></p>)", false, "deep difference" },
        { R"(<p>one</p>)", R"(<p>two</p>)", false, "text nodes are children" },
        { R"(<p>one</p>)", R"(<p>one</p>)", true, "equal text nodes" },
    };

    // Every row runs even after a failure, since EXPECT_EQ does not stop the loop.
    for (auto& c : cases)
    {
        auto a = xml (c.a);
        auto b = xml (c.b);
        EXPECT_EQ (vesk::presetsEquivalent (*a, *b), c.same) << c.why << ": " << c.a << " / " << c.b;
    }
}

TEST (Preset, SamePresetIgnoresNameAndSnapshotTime)
{
    // b copies a after the child is added, so the two start with identical content and differ only
    // in what the test changes next.
    Preset a ("Quelix", 1.7);
    a.getElement().createNewChildElement ("parameters")->setAttribute ("v", 0.25);
    Preset b (a);
    a.setName ("first");
    b.setName ("second");
    b.getElement().setAttribute ("time", "4:05:09pm");

    // The names and b's time attribute differ, yet both directions count as the same preset.
    EXPECT_TRUE (a.isSamePreset (b));
    EXPECT_TRUE (b.isSamePreset (a));
    EXPECT_FALSE (a.isDifferentFrom (b));
    // Each comparison leaves a's name and b's time attribute unchanged.
    EXPECT_EQ (a.getName(), "first"); // comparing changes neither
    EXPECT_TRUE (b.getElement().hasAttribute ("time"));

    // Changing a parameter value from 0.25 to 0.5 is far beyond the tolerance, so the presets now
    // differ.
    b.getElement().getChildElement (0)->setAttribute ("v", 0.5);
    EXPECT_TRUE (a.isDifferentFrom (b));
}

TEST (Preset, Constructors)
{
    // The float 1.7f widened to double is 1.7000000476837158203125, and the version attribute
    // keeps 20 significant digits of it.
    Preset made ("Quelix", (double) 1.7f);
    EXPECT_EQ (made.getElement().getTagName(), "preset");
    EXPECT_EQ (made.getElement().getStringAttribute ("type"), "Quelix");
    EXPECT_EQ (made.getElement().getStringAttribute ("version"), "1.7000000476837158203");
    EXPECT_EQ (made.getType(), "Quelix");
    EXPECT_EQ (made.getName(), "");

    made.setName ("lead");
    made.setFile (juce::File ("/tmp/lead.xml"));
    // The copy gets the element but not the file or the type, which is why both come back empty
    // below.
    Preset copy (made);
    EXPECT_TRUE (copy.getElement().isEquivalentTo (&made.getElement(), false));
    EXPECT_EQ (copy.getFile(), juce::File());
    EXPECT_EQ (copy.getType(), "");

    auto e = xml (R"(<foo type="bar" name="n"><c/></foo>)");
    // Built from a bare element, the preset reads its name from the name attribute, but its type
    // stays empty even though the element has type="bar".
    Preset fromElement (*e);
    EXPECT_TRUE (fromElement.getElement().isEquivalentTo (e.get(), false));
    EXPECT_EQ (fromElement.getType(), "");
    EXPECT_EQ (fromElement.getName(), "n");
}

TEST (Preset, LoadsFilesAndCopesWithBadOnes)
{
    TempFolder t;
    auto foo = t.write ("foo.xml", R"(<?xml version="1.0"?><foo type="bar" name="x"><c v="1"/></foo>)");
    Preset loaded (foo);
    EXPECT_TRUE (loaded.wasLoaded());
    EXPECT_EQ (loaded.getElement().getTagName(), "foo");
    // Only a preset loaded from a file reports the type attribute as its type.
    EXPECT_EQ (loaded.getType(), "bar");
    EXPECT_EQ (loaded.getName(), "x");
    EXPECT_EQ (loaded.getElement().getNumChildElements(), 1);
    EXPECT_EQ (loaded.getFile(), foo);

    // Each entry defeats loading differently: a missing file, malformed, cut-off or empty text,
    // nesting 30000 deep, a self-referencing entity, a folder, a device that never ends, and a
    // default file.
    const juce::File bad[] = {
        t.dir.getChildFile ("missing.xml"),
        t.write ("garbage.xml", "this is <not xml"),
        t.write ("cut.xml", R"(<?xml version="1.0"?><foo type="bar" name="x"><c v="1"/></fo)"),
        t.write ("empty.xml", ""),
        t.write ("deep.xml", "<preset type=\"bar\">" + juce::String::repeatedString ("<a>", 30000) + "</preset>"),
        t.write ("entity.xml", R"(<!DOCTYPE foo [<!ENTITY e "&e;&e;">]><foo type="bar" name="&e;"/>)"),
        t.dir,                          // a folder
        juce::File ("/dev/zero"),       // never ends
        juce::File(),
    };
    for (auto& f : bad)
    {
        // Every failure gives the same fallback: a "tmp" element with no attributes and no type,
        // while still remembering the file it was given.
        Preset p (f);
        EXPECT_FALSE (p.wasLoaded()) << f.getFullPathName();
        EXPECT_EQ (p.getElement().getTagName(), "tmp");
        EXPECT_EQ (p.getElement().getNumAttributes(), 0);
        EXPECT_EQ (p.getType(), "");
        EXPECT_EQ (p.getFile(), f);
    }
}

// A preset taken on stands twice in the state the host saves, and the writer writes ">" as "&gt;":
// a preset file of 6 MiB of ">" would make a state larger than a restore reads, and is refused with
// one line; one of 1 MiB is read.
TEST (Preset, APresetThatWouldMakeAStateTooLargeToReadIsRefused)
{
    TempFolder t;
    // Under the rule above, 6 MiB of ">" grows to about 6 × 4 × 2 = 48 MiB of state and must be
    // refused, while 1 MiB grows to about 8 MiB and must load without any log line.
    for (const auto& [mebibytes, read] : { std::pair { 6, false }, std::pair { 1, true } })
    {
        SCOPED_TRACE (mebibytes);
        const auto file = t.write ("large.xml", "<preset type=\"bar\" name=\""
                                                    + juce::String::repeatedString (">", mebibytes * 1024 * 1024) + "\"/>");
        LogCatcher log;
        Preset p (file);
        EXPECT_EQ (p.wasLoaded(), read);
        if (read)
        {
            EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        }
        else
        {
            ASSERT_EQ (log.lines.size(), 1);
            // The refusal names the file and the size it would take when written back; only this
            // prefix is checked.
            EXPECT_TRUE (log.lines[0].startsWith ("Quelix: " + file.getFullPathName() + " was ignored: written back it takes ")) << log.lines[0];
        }
    }
}

TEST (Preset, ExternalDtdIsNeverLoaded)
{
    TempFolder t;
    // The external DTD defines an entity, and the preset uses it as its name; the name must not
    // pick up the entity's text.
    t.write ("outside.dtd", R"(<!ENTITY secret "leaked">)");
    auto f = t.write ("p.xml", R"(<?xml version="1.0"?>
<!DOCTYPE preset SYSTEM "outside.dtd">
<preset type="Quelix" name="&secret;"/>)");

    Preset p (f);
    EXPECT_FALSE (p.getName().contains ("leaked"));
}

TEST (Preset, WritesUtf8DocumentsThatReadBack)
{
    TempFolder t;
    Preset p ("Quelix", 1.5);
    // The name mixes non-ASCII characters with &, < and >, so writing must both encode UTF-8 and
    // escape markup.
    p.setName (juce::CharPointer_UTF8 ("Kl\xc3\xa4nge & <Sounds>"));
    auto target = t.dir.getChildFile ("sub/out.xml");
    // The test creates the subfolder itself before calling writePresetXml.
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    ASSERT_TRUE (vesk::writePresetXml (p.getElement(), target));

    const auto text = target.loadFileAsString();
    // The written file must start with a UTF-8 declaration and carry no DOCTYPE.
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    EXPECT_FALSE (text.contains ("DOCTYPE"));

    Preset back (target);
    EXPECT_EQ (back.getName(), p.getName());
    // Reading the file back must give the same name and a preset equivalent to the one written.
    EXPECT_TRUE (back.isSamePreset (p));
}
