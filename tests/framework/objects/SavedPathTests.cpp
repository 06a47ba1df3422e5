#include "instrument/AudioFixtures.h"
#include "framework/objects/SavedPath.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"

#include <gtest/gtest.h>

namespace vesk
{
using namespace vesk::testing;
using vesk::test::bytesOf;

namespace
{
// The element written to text and parsed again, as a host state or a preset file carries it.
std::unique_ptr<juce::XmlElement> throughText (const juce::XmlElement& element)
{
    return juce::parseXML (element.toString());
}

// Paths that are UTF-8 text, saved as they stand.
const char* const textPaths[] = {
    "/samples/kick.wav",
    "/samples/caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5.wav", // two, three and four-byte characters
    "/samples/100%25 sure+more.wav",                          // looks escaped, but is text
    "/samples/tab\there\nnewline.wav",
};
} // namespace

// A path is saved as it stands and reads back the same; so does every text that earlier versions
// never wrote in the escaped form, even where it looks like it.
TEST (SavedPath, TextReadsAsItStands)
{
    LogCatcher log;
    for (const auto* path : textPaths)
    {
        SCOPED_TRACE (path);
        juce::XmlElement element ("x");
        element.setAttribute ("path", juce::CharPointer_UTF8 (path));
        EXPECT_EQ (bytesOf (savedTextToPath (throughText (element)->getStringAttribute ("path"))), path);
    }

    for (const auto* text : { "file:///samples/a%20b.wav", "file:///caf%C3%A9.wav", "file://samples%E9.wav", "file:///x%E",
                              "file:///x%ZZ%E9", "file:///x%00%E9", "file:///caf\xc3\xa9%E9", "kick.wav", "" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (bytesOf (savedTextToPath (juce::CharPointer_UTF8 (text))), text);
    }
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
}

// Earlier versions saved a path whose bytes were not UTF-8 as an escaped "file://" URL. No
// juce::String can hold such a path, and the same path with U+FFFD in place of its stray bytes
// would name no file, or another one: each reads as no path, with one line naming it.
TEST (SavedPath, TheEscapedFormOfBytesThatAreNotUtf8ReadsAsNoPathWithOneLine)
{
    for (const auto* text : { "file:///samples/caf%E9.wav", "file:///samples/%A9%20take%20%B0.wav", "file:///samples/%80",
                              "file:///samples/a%C0%AFb.wav", "file:///samples/cesu%20%ED%A0%80.wav",
                              "file:///samples/%F4%90%80%80.wav", "file:///samples/cut%E2%82" })
    {
        SCOPED_TRACE (text);
        LogCatcher log;
        EXPECT_EQ (savedTextToPath (text), juce::String());
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_EQ (log.lines[0], juce::String ("Quelix: the saved path ") + text
                                     + " was ignored: its bytes are not UTF-8 text, and no file can be opened under such a name.");
    }
}

TEST (SavedPath, ASampleAtAPathOfAnyTextIsFoundAgainFromTheSavedState)
{
    registerFrameFormats();
    TempFolder temp;
    const auto folder = bytesOf (temp.dir.getFullPathName());

    for (const auto* name : { "caf\xc3\xa9 \xe2\x82\xac.wav", "100%25.wav", "file%3A.wav" })
    {
        SCOPED_TRACE (name);
        const juce::File file (juce::String::fromUTF8 ((folder + "/" + name).c_str()));
        ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 2000)));

        AudioPart playing (true);
        ASSERT_TRUE (playing.setFile (file, true, true));
        ASSERT_NE (playing.getPart(), nullptr);
        const auto digest = digestOf (playing);

        const auto saved = throughText (*playing.createXml());
        ASSERT_NE (saved, nullptr);
        const auto text = saved->getChildByName ("audiodataclient")->getStringAttribute ("path");
        EXPECT_EQ (text, file.getFullPathName());

        AudioPart restored (true);
        restored.readXml (*saved);
        restored.request (true);
        EXPECT_EQ (bytesOf (restored.getPath().getFullPathName()), bytesOf (file.getFullPathName()));
        EXPECT_EQ (restored.getPart(), playing.getPart());
        EXPECT_EQ (restored.getMd5(), digest);

        // Saved again, it is the same text.
        EXPECT_EQ (restored.createXml()->getChildByName ("audiodataclient")->getStringAttribute ("path"), text);
    }
}
} // namespace vesk
