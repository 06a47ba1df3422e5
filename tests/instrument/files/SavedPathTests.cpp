#include "instrument/AudioFixtures.h"
#include "frame/TemporaryHome.h"
#include "frame/VeskStudioFrame.h"
#include "framework/gui/AudioDragAndDropTarget.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "framework/objects/SavedPath.h"
#include "instrument/Quelix.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"
#include "support/XmlSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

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

namespace
{
// An absolute path of exactly numBytes bytes: "/tmp", then unit (a folder name and "/") over and
// over, then letters.
std::string pathOfLength (size_t numBytes, const std::string& unit)
{
    std::string path = "/tmp/";
    while (path.size() + unit.size() + 1 <= numBytes)
        path += unit;
    path.append (numBytes - path.size(), 'a');
    return path;
}

// One plug-in instance as a host gets it.
struct Instance
{
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    VeskStudioFrame& frame = dynamic_cast<VeskStudioFrame&> (*processor);
    Quelix& product = dynamic_cast<Quelix&> (*frame.getProduct());

    AudioPart& sample() { return product.getModule().getScratcher().getPart(); }

    // Restores the instance's own state with one attribute of one element (the first with the
    // tag, which for the sample is the one in the state's preset) set to the value.
    void restoreWith (const juce::String& tag, const juce::String& attribute, const juce::String& value)
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto state = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        vesk::test::findFirstDescendant (*state, tag)->setAttribute (attribute, value);
        juce::AudioProcessor::copyXmlToBinary (*state, block);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }
};
} // namespace

// No path longer than the system's limit names a file, and JUCE's File takes one of many "/."
// segments apart in time that grows with the square of their number. Every road on which saved
// or outside text becomes a file refuses such a path with one line, and takes one of the limit.
TEST (SavedPath, EveryRoadRefusesAPathLongerThanAnyFileCanHaveInOneLine)
{
    registerFrameFormats();
    TemporaryHome home;
    WisedFileList::deleteInstance();
    TempFolder temp;

    // Each road takes the path (saved in its saved form where it is saved) and answers the path
    // of the file it took, or nothing.
    struct Road
    {
        const char* name;
        std::function<juce::String (const juce::String& path)> take;
    };
    const Road roads[] = {
        { "a host state's sample path",
          [] (const juce::String& path) {
              Instance instance;
              instance.restoreWith ("audiodataclient", "path", pathToSavedText (path));
              return instance.sample().getPathName();
          } },
        { "a preset file's sample path",
          [&] (const juce::String& path) {
              Instance instance;
              auto& list = *instance.product.getPresetList();
              const auto file = temp.file ("long.xml");
              list.savePresetToFile (file);
              auto preset = juce::parseXML (file);
              vesk::test::findFirstDescendant (*preset, "audiodataclient")->setAttribute ("path", pathToSavedText (path));
              preset->writeTo (file);
              list.presetChosen (file, &instance.frame.getHistory(), {});
              return instance.sample().getPathName();
          } },
        { "a host state's current preset file",
          [] (const juce::String& path) {
              Instance instance;
              instance.restoreWith ("presetlistbase", "lastfile", pathToSavedText (path));
              return instance.product.getPresetList()->getCurrentPresetFile().getFullPathName();
          } },
        { "a folder of \"path.xml\"",
          [&] (const juce::String& path) {
              const auto file = temp.file ("path.xml");
              juce::XmlElement paths ("paths");
              paths.createNewChildElement ("path")->setAttribute ("path", pathToSavedText (path));
              paths.writeTo (file);
              juce::FileSearchPath folders;
              WisedFileList::readPathFile (file, folders);
              return folders.getNumPaths() > 0 ? folders[0].getFullPathName() : juce::String();
          } },
        { "a dropped file",
          [] (const juce::String& path) {
              return beginPayloadOfDroppedFiles (juce::StringArray (path), true)->getFiles().joinIntoString ("|");
          } },
        { "a file chosen in a file chooser",
          [] (const juce::String& path) { return isChosenFileTooLong (juce::File (path)) ? juce::String() : path; } },
    };

    struct Case
    {
        const char* name;
        std::string path;
        bool kept;
    };
    const Case cases[] = {
        { "the longest path", pathOfLength (maxPathBytes, "folder/"), true },
        { "the longest path of bytes that are not UTF-8, saved three times as long", pathOfLength (maxPathBytes, "caf\xe9/"), true },
        { "one byte more", pathOfLength (maxPathBytes + 1, "d/"), false },
        { "fewer characters than the limit, but more bytes", pathOfLength (4200, "\xc3\xa9/"), false },
    };

    for (const auto& road : roads)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (road.name) + ": " + c.name);
            const auto path = ofBytes (c.path);
            LogCatcher log;
            const auto taken = road.take (path);
            const auto refusals = log.lines.joinIntoString ("\n");
            if (c.kept)
            {
                EXPECT_EQ (bytesOf (taken), c.path);
                EXPECT_FALSE (refusals.contains ("bytes, and no path to a file")) << refusals;
            }
            else
            {
                EXPECT_TRUE (taken.isEmpty() || ! taken.contains ("/tmp/")) << printable (bytesOf (taken).substr (0, 80));
                EXPECT_EQ (log.lines.size(), 1) << refusals;
                EXPECT_TRUE (refusals.startsWith ("Quelix: ")
                             && refusals.endsWith (" was ignored: it is " + juce::String (c.path.size())
                                                   + " bytes, and no path to a file is longer than 4095 bytes."))
                    << refusals;
            }
        }

    if (auto* list = WisedFileList::getInstanceWithoutCreating())
        list->dropAll();
    WisedFileList::deleteInstance();
}
} // namespace vesk
