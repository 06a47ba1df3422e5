// The checked copy of JUCE's core module: how juce::String reads bytes that are not UTF-8, how the
// XML writer writes text past ASCII and text beside elements, how JUCE's directory walk treats
// names that are not UTF-8, and how tag names compare in a Turkish locale.
#include "framework/objects/WrittenXml.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using vesk::test::printable;

// U+FFFD, which each byte that begins no well-formed sequence reads as.
const std::string bad = "\xef\xbf\xbd";

struct ByteForm
{
    std::string what, bytes, text; // text: the UTF-8 a string made from the bytes holds
};

std::vector<ByteForm> byteForms()
{
    std::vector<ByteForm> forms;
    for (int b = 0x80; b <= 0xbf; ++b)
        forms.push_back ({ "lone continuation byte", std::string ("a") + (char) b + "bc", "a" + bad + "bc" });
    for (const unsigned char lead : { 0xc0, 0xc1, 0xe0, 0xf0, 0xf5, 0xf8, 0xff })
        forms.push_back ({ "lead byte before ASCII", std::string ("x") + (char) lead + "yz", "x" + bad + "yz" });
    forms.push_back ({ "Latin-1 name", "Voil\xe0 the old settings", "Voil" + bad + " the old settings" });
    forms.push_back ({ "overlong NUL", "a\xc0\x80z", "a" + bad + bad + "z" });
    forms.push_back ({ "overlong A", "a\xc1\x81z", "a" + bad + bad + "z" });
    forms.push_back ({ "overlong three-byte", "a\xe0\x80\x80z", "a" + bad + bad + bad + "z" });
    forms.push_back ({ "overlong four-byte", "\xf0\x80\x80\x80", bad + bad + bad + bad });
    forms.push_back ({ "encoded surrogate", "\xed\xa0\x80", bad + bad + bad });
    forms.push_back ({ "past U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad });
    forms.push_back ({ "two-byte sequence cut by the end", "ab\xc3", "ab" + bad });
    forms.push_back ({ "four-byte sequence cut by the end", "ab\xf0\x9f\x8e", "ab" + bad + bad + bad });
    forms.push_back ({ "sequence cut by ASCII", "\xe2\x82z", bad + bad + "z" });
    forms.push_back ({ "valid UTF-8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5" });
    return forms;
}

// The number of characters in well-formed UTF-8.
int charactersIn (const std::string& text)
{
    int n = 0;
    for (const auto c : text)
        n += ((unsigned char) c & 0xc0) != 0x80 ? 1 : 0;
    return n;
}

// Each way a juce::String is made from bytes; each copies the bytes to a block of their own
// size, so that a sanitizer sees any read past them.
std::vector<std::pair<const char*, std::function<juce::String (const std::string&)>>> constructors()
{
    return {
        { "String (CharPointer_UTF8)", [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str())); } },
        { "String::fromUTF8 (text)", [] (const std::string& b) { return juce::String::fromUTF8 (b.c_str()); } },
        { "String::fromUTF8 (text, size)", [] (const std::string& b) { return juce::String::fromUTF8 (b.data(), (int) b.size()); } },
        { "String (start, end)", [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.data()), juce::CharPointer_UTF8 (b.data() + b.size())); } },
        { "String (CharPointer_UTF8, maxChars)", [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str()), b.size()); } },
        { "String (std::string)", [] (const std::string& b) { return juce::String (b); } },
        { "operator+= (const char*)", [] (const std::string& b) { juce::String s ("["); s += b.c_str(); return s.substring (1); } },
        { "appendCharPointer (start, end)", [] (const std::string& b)
          {
              juce::String s;
              s.appendCharPointer (juce::CharPointer_UTF8 (b.data()), juce::CharPointer_UTF8 (b.data() + b.size()));
              return s;
          } },
        { "a copy through UTF-32", [] (const std::string& b) { return juce::String (juce::String (juce::CharPointer_UTF8 (b.c_str())).toUTF32()); } },
    };
}
} // namespace

// Every form through every constructor: the string holds well-formed UTF-8 (each stray byte as
// U+FFFD), and its length, its stepping either way and its size in bytes agree with that text.
// Without the corrected copy the first constructors write past the block they measured.
TEST (CheckedCore, StringsMadeFromAnyBytesHoldWellFormedUtf8)
{
    for (const auto& form : byteForms())
    {
        for (const auto& [name, make] : constructors())
        {
            SCOPED_TRACE (form.what + " " + printable (form.bytes) + " through " + name);
            const auto s = make (std::string (form.bytes));
            EXPECT_EQ (vesk::test::printable (s.toRawUTF8()), printable (form.text));
            EXPECT_EQ (s.getNumBytesAsUTF8(), form.text.size());
            EXPECT_EQ (s.length(), charactersIn (form.text));

            int forward = 0;
            auto p = s.getCharPointer();
            for (; ! p.isEmpty(); ++p)
                ++forward;
            EXPECT_EQ (forward, charactersIn (form.text));
            int back = 0;
            for (const auto start = s.getCharPointer(); p != start; --p)
                ++back;
            EXPECT_EQ (back, forward);
        }
    }
}

// JUCE's reading of raw bytes (not a string): the text pointer steps, counts and validates by
// one reading and never past the zero that ends them.
TEST (CheckedCore, ThePointerReadsRawBytesByOneReadingAndStopsAtTheirEnd)
{
    for (const auto& form : byteForms())
    {
        SCOPED_TRACE (form.what + " " + printable (form.bytes));
        const std::vector<char> bytes (form.bytes.c_str(), form.bytes.c_str() + form.bytes.size() + 1);
        const juce::CharPointer_UTF8 text (bytes.data());

        EXPECT_EQ ((int) text.length(), charactersIn (form.text));
        size_t steps = 0;
        for (auto p = text; ! p.isEmpty(); ++p)
            ++steps;
        EXPECT_EQ (steps, text.length());
        EXPECT_EQ (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) form.bytes.size()), form.bytes == form.text);
        EXPECT_EQ (juce::CharPointer_UTF8::getBytesRequiredFor (text), form.text.size());
    }
}

// Characters past ASCII are written as UTF-8; control characters, those XML cannot hold and the
// five of XML's markup keep their references.
TEST (CheckedCore, TheXmlWriterWritesTextPastAsciiAsUtf8)
{
    juce::XmlElement element ("e");
    element.setAttribute ("a", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xc2\xa0\xe2\x82\xac\xf0\x9f\x8e\xb5 <&\">\x01\xc2\x85")));
    element.addTextElement (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\n\xef\xbf\xbf")));
    const auto written = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    EXPECT_EQ (printable (written.toStdString()),
               printable ("<e a=\"caf\xc3\xa9 \xc2\xa0\xe2\x82\xac\xf0\x9f\x8e\xb5 &lt;&amp;&quot;&gt;&#1;&#133;\">\xc3\xa9\n&#65535;</e>"));
    const auto read = juce::parseXML (written);
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("a"), element.getStringAttribute ("a"));
}

// Trees whose text stands beside elements, as JUCE's reader gives them: each is written on one
// line (as a host's state, the measure of a state or preset and the Standalone's settings are) and
// read back as the same tree. Without the corrected writer an element after text was written as if
// on lines of its own, with the one-line form's missing line ending: a crash.
TEST (CheckedCore, TheXmlWriterWritesTextBesideElementsOnOneLine)
{
    const juce::String longValue = juce::String::repeatedString ("v", 200);
    const struct
    {
        const char* name;
        juce::String document;
    } trees[] = {
        { "text before a parent", "<r>a sentence<p><c x=\"1\"/></p></r>" },
        { "text before a leaf with long attributes", "<r>a sentence<c a=\"" + longValue + "\" b=\"" + longValue + "\" c=\"1\"/></r>" },
        { "text after the last child", "<r><c/>the end</r>" },
        { "CDATA before an element", "<r><![CDATA[<not a tag>]]><p><c/></p></r>" },
        { "nested, text at every level", "<r>one<p>two<q>three<c a=\"" + longValue + "\" b=\"" + longValue + "\"/>four</q>five</p>six</r>" },
    };

    for (const auto& tree : trees)
    {
        SCOPED_TRACE (tree.name);
        const auto element = juce::parseXML (tree.document);
        ASSERT_NE (element, nullptr);
        for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat().singleLine().withoutHeader() })
        {
            const auto written = element->toString (format);
            EXPECT_FALSE (written.containsChar ('\n'));
            const auto read = juce::parseXML (written);
            ASSERT_NE (read, nullptr) << written;
            EXPECT_TRUE (read->isEquivalentTo (element.get(), false)) << written;
        }

        // The plug-in measures a state or a preset by writing it the same way.
        EXPECT_EQ (vesk::writtenXmlBytes (*element),
                   (juce::int64) element->toString (juce::XmlElement::TextFormat().singleLine()).getNumBytesAsUTF8());

        // The state handed to a host is written the same way.
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*element, block);
        const auto back = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (back, nullptr);
        EXPECT_TRUE (back->isEquivalentTo (element.get(), false));
    }
}

namespace
{
// A folder holding, beside two files of UTF-8 names, a file of each name that is not UTF-8 and a
// folder of such a name.
struct FolderWithNamesNotUtf8
{
    FolderWithNamesNotUtf8()
    {
        folder.createDirectory();
        for (const auto& name : vesk::test::namesNotUtf8())
            EXPECT_TRUE (vesk::test::writeFileOfBytes (folder, name, name));
        EXPECT_TRUE (vesk::test::makeFolderOfBytes (folder, "\xe0 folder"));
        folder.getChildFile ("kick.wav").replaceWithText ("k");
        folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")).replaceWithText ("c");
    }
    ~FolderWithNamesNotUtf8() { vesk::test::removeTree (folder); }

    std::string lineFor() const
    {
        return ("Quelix: names in " + folder.getFullPathName()
                + " that are not UTF-8 text were left out of its listing: no file can be opened under such a name.").toStdString();
    }

    void expectUnchanged() const
    {
        for (const auto& name : vesk::test::namesNotUtf8())
            EXPECT_EQ (vesk::test::contentOfBytes (folder, name), name) << printable (name);
    }

    juce::TemporaryFile temp;
    juce::File folder = temp.getFile();
};
} // namespace

// JUCE's walks leave such names out, with one line for the folder: what they list opens the file
// it names.
TEST (CheckedCore, JucesDirectoryWalkLeavesOutNamesThatAreNotUtf8)
{
    FolderWithNamesNotUtf8 f;
    LogCatcher log;
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (f.folder, false, "*", juce::File::findFilesAndDirectories))
    {
        names.add (entry.getFile().getFileName());
        EXPECT_TRUE (entry.getFile().exists()) << entry.getFile().getFullPathName();
    }
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav|kick.wav")));
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[0].toStdString(), f.lineFor());

    EXPECT_EQ (f.folder.findChildFiles (juce::File::findFiles, false).size(), 2);
    f.expectUnchanged();
}

// The file chooser's folder list (a DirectoryContentsList as FileBrowserComponent uses it, on its
// own thread) shows the two files and leaves the others out.
TEST (CheckedCore, TheChoosersFolderListLeavesOutNamesThatAreNotUtf8)
{
    FolderWithNamesNotUtf8 f;
    juce::TimeSliceThread thread ("folder list");
    thread.startThread();
    LogCatcher log;
    {
        juce::WildcardFileFilter filter ("*", "*", "all");
        juce::DirectoryContentsList list (&filter, thread);
        list.setDirectory (f.folder, true, true);
        for (int i = 0; i < 500 && list.isStillLoading(); ++i)
            juce::Thread::sleep (10);
        ASSERT_FALSE (list.isStillLoading());

        juce::StringArray names;
        for (int i = 0; i < list.getNumFiles(); ++i)
        {
            names.add (list.getFile (i).getFileName());
            EXPECT_TRUE (list.getFile (i).exists());
        }
        names.sort (false);
        EXPECT_EQ (names.joinIntoString ("|"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav|kick.wav")));
    }
    thread.stopThread (2000);
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[0].toStdString(), f.lineFor());
    f.expectUnchanged();
}

// Tag names compare with the ASCII letters folded in a Turkish locale too, where 'i' upper-cases
// to a dotted I: in JUCE's own lookups, and so in its readers of the settings file and the key
// mappings, which find their tags by them.
TEST (CheckedCore, TagNamesFoldAsAsciiInATurkishLocale)
{
    if (! vesk::test::runsInTurkishLocale())
        return;

    const auto dottedI = juce::String::fromUTF8 ("\xc4\xb0");
    const std::tuple<juce::String, juce::String, bool> tags[] = {
        { "MAPPING", "mapping", true },
        { "keymappings", "KEYMAPPINGS", true },
        { "AudioDataClient", "audiodataclient", true },
        { "PROPERTIES", "Properties", true },
        { "PROPERT" + dottedI + "ES", "properties", false },
        { "value", "values", false },
    };
    for (const auto& [tag, asked, found] : tags)
    {
        juce::XmlElement parent ("root");
        parent.addChildElement (new juce::XmlElement (tag));
        EXPECT_EQ (parent.getFirstChildElement()->hasTagName (asked), found) << tag << " / " << asked;
        EXPECT_EQ (parent.getChildByName (asked) != nullptr, found) << tag << " / " << asked;
        EXPECT_EQ (parent.getChildWithTagNameIterator (asked).begin() != parent.getChildWithTagNameIterator (asked).end(), found)
            << tag << " / " << asked;
    }

    juce::TemporaryFile file (".settings");
    ASSERT_TRUE (file.getFile().replaceWithText ("<properties><value name='audioDeviceState' val='kept'/></properties>"));
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (file.getFile(), options);
    EXPECT_EQ (settings.getValue ("audioDeviceState"), "kept");
}
