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

    // Each road takes the path and answers the path of the file it took, or nothing.
    struct Road
    {
        const char* name;
        std::function<juce::String (const juce::String& path)> take;
    };
    const Road roads[] = {
        { "a host state's sample path",
          [] (const juce::String& path) {
              Instance instance;
              instance.restoreWith ("audiodataclient", "path", path);
              return instance.sample().getPathName();
          } },
        { "a preset file's sample path",
          [&] (const juce::String& path) {
              Instance instance;
              auto& list = *instance.product.getPresetList();
              const auto file = temp.file ("long.xml");
              list.savePresetToFile (file);
              auto preset = juce::parseXML (file);
              vesk::test::findFirstDescendant (*preset, "audiodataclient")->setAttribute ("path", path);
              preset->writeTo (file);
              list.presetChosen (file, &instance.frame.getHistory(), {});
              return instance.sample().getPathName();
          } },
        { "a host state's current preset file",
          [] (const juce::String& path) {
              Instance instance;
              instance.restoreWith ("presetlistbase", "lastfile", path);
              return instance.product.getPresetList()->getCurrentPresetFile().getFullPathName();
          } },
        { "a folder of \"path.xml\"",
          [&] (const juce::String& path) {
              const auto file = temp.file ("path.xml");
              juce::XmlElement paths ("paths");
              paths.createNewChildElement ("path")->setAttribute ("path", path);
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
        { "one byte more", pathOfLength (maxPathBytes + 1, "d/"), false },
        { "fewer characters than the limit, but more bytes", pathOfLength (4200, "\xc3\xa9/"), false },
    };

    for (const auto& road : roads)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (road.name) + ": " + c.name);
            const auto path = juce::String (juce::CharPointer_UTF8 (c.path.c_str()));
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
                EXPECT_TRUE (taken.isEmpty() || ! taken.contains ("/tmp/")) << vesk::test::printable (bytesOf (taken).substr (0, 80));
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

namespace vesk
{
// Names that are not UTF-8 text are left out of a listing with one line for the folder as it
// stands: listing it again, by any walk (JUCE's, ours, a walk that lists it twice), says nothing
// more until something in it changes; a folder of its own has a line of its own. Each listing
// sets the notice the Standalone shows.
TEST (SavedPath, NamesLeftOutOfAListingAreSaidOnceForTheFolderAsItStands)
{
    using namespace vesk::test;
    TempFolder temp;
    const auto folder = temp.file ("pack"), other = temp.file ("other");
    ASSERT_TRUE (folder.createDirectory() && other.createDirectory());
    ASSERT_TRUE (writeFileOfBytes (folder, "\xe0 bass.wav", "x"));
    ASSERT_TRUE (writeFileOfBytes (other, "\x80 kick.wav", "x"));
    folder.getChildFile ("snare.wav").replaceWithText ("s");
    const auto lineFor = [] (const juce::File& f) {
        return "Quelix: names in " + f.getFullPathName()
               + " that are not UTF-8 text were left out of its listing: no file can be opened under such a name.";
    };
    const auto list = [] (const juce::File& f) {
        int found = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
            found += entry.getFile().exists() ? 1 : 0;
        return found;
    };

    auto* notice = ListingNotice::getInstance();
    LogCatcher log;
    EXPECT_EQ (list (folder), 1);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_EQ (list (folder), 1);
    EXPECT_EQ (log.lines, juce::StringArray (lineFor (folder)));
    EXPECT_EQ ("Quelix: " + notice->getText(), lineFor (folder));

    EXPECT_EQ (list (other), 0);
    EXPECT_EQ ("Quelix: " + notice->getText(), lineFor (other));

    // A name added: the folder is listed as it now stands, and said once more.
    ASSERT_TRUE (writeFileOfBytes (folder, "\xe9t\xe9.wav", "x"));
    EXPECT_EQ (list (folder), 1);
    EXPECT_EQ (list (folder), 1);
    EXPECT_EQ (log.lines, juce::StringArray (lineFor (folder), lineFor (other), lineFor (folder)));
}
} // namespace vesk
