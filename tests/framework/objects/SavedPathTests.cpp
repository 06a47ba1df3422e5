#include "instrument/AudioFixtures.h"
#include "framework/objects/SavedPath.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "support/PathBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vesk
{
using namespace vesk::testing;
using vesk::test::bytesOf;
using vesk::test::ofBytes;
using vesk::test::printable;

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

// Paths whose bytes are not UTF-8; XML would carry other characters.
const char* const bytePaths[] = {
    "/samples/caf\xe9.wav",              // Latin-1
    "/samples/\xa9 take \xb0.wav",       // Latin-1 symbols, which are continuation bytes
    "/samples/\xff\xfe.wav",
    "/samples/a\xc0\xaf" "b.wav",        // an overlong "/"
    "/samples/cesu \xed\xa0\x80.wav",    // a surrogate
    "/samples/\xf4\x90\x80\x80.wav",     // past U+10FFFF
    "/samples/50%\xb1+1 & <x>.wav",
    "/samples/\x80",
    "/samples/cut\xe2\x82",              // a character cut short at the end
};
} // namespace

TEST (SavedPath, TextIsSavedAsItStandsAndOtherBytesAsAnEscapedFileUrlThatReadsBack)
{
    for (const auto* path : textPaths)
    {
        SCOPED_TRACE (path);
        const auto original = ofBytes (path);
        EXPECT_EQ (bytesOf (pathToSavedText (original)), path);
        EXPECT_EQ (bytesOf (savedTextToPath (original)), path);

        juce::XmlElement element ("x");
        element.setAttribute ("path", pathToSavedText (original));
        EXPECT_EQ (bytesOf (savedTextToPath (throughText (element)->getStringAttribute ("path"))), path);
    }

    for (const auto* path : bytePaths)
    {
        SCOPED_TRACE (printable (path));
        const auto saved = pathToSavedText (ofBytes (path));
        EXPECT_TRUE (saved.startsWith ("file:///")) << saved;
        EXPECT_TRUE (isWellFormedUtf8 (saved.toRawUTF8(), saved.getNumBytesAsUTF8()));
        EXPECT_TRUE (saved.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/%:")) << saved;

        juce::XmlElement element ("x");
        element.setAttribute ("path", saved);
        EXPECT_EQ (bytesOf (savedTextToPath (throughText (element)->getStringAttribute ("path"))), path);
    }

    // Text that looks like the escaped form but that saving never writes reads as it stands.
    for (const auto* text : { "file:///samples/a%20b.wav", "file://samples%E9.wav", "file:///x%E", "file:///x%ZZ%E9",
                              "file:///x%00%E9", "file:///caf\xc3\xa9%E9", "kick.wav", "" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (bytesOf (savedTextToPath (juce::CharPointer_UTF8 (text))), text);
    }
}

TEST (SavedPath, ASampleAtAPathOfAnyBytesIsFoundAgainFromTheSavedState)
{
    registerFrameFormats();
    TempFolder temp;
    const auto folder = bytesOf (temp.dir.getFullPathName());

    // Names this platform's file handling plays; the last two are UTF-8 text.
    for (const auto* name : { "\xa9 take \xb0.wav", "cesu \xed\xa0\x80.wav", "50%\xb1+1.wav", "caf\xc3\xa9.wav", "100%25.wav" })
    {
        SCOPED_TRACE (printable (name));
        const juce::File file (ofBytes (folder + "/" + name));
        ASSERT_TRUE (writeAudioFile (file, makeSignal (2, 2000)));

        AudioPart playing (true);
        ASSERT_TRUE (playing.setFile (file, true, true));
        ASSERT_NE (playing.getPart(), nullptr);
        const auto digest = digestOf (playing);

        const auto saved = throughText (*playing.createXml());
        ASSERT_NE (saved, nullptr);
        const auto text = saved->getChildByName ("audiodataclient")->getStringAttribute ("path");
        EXPECT_EQ (text == file.getFullPathName(), isWellFormedUtf8 (name, std::strlen (name))) << text;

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
