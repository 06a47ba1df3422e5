#include "instrument/AudioFixtures.h"
#include "frame/DataFolders.h"
#include "frame/TemporaryHome.h"
#include "frame/VeskStudioFrame.h"
#include "instrument/Quelix.h"
#include "instrument/files/WisedFileList.h"
#include "support/HostileXml.h"
#include "support/IoCounts.h"
#include "support/LogCatcher.h"
#include "support/PathBytes.h"
#include "support/StallingFile.h"
#include "support/AsOrdinaryUser.h"
#include "support/FailingCalls.h"
#include "support/SettingsFiles.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "support/MessagePump.h"
#include "support/TurkishLocale.h"
#include "support/XmlSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vesk
{
using namespace vesk::testing;

namespace
{
// A receiver that records what it is asked and handed.
struct RecordingReceiver : public FileReciever
{
    bool canReceive (const juce::File& f) override
    {
        asked.add (f);
        return accept;
    }
    void receive (const juce::File& f) override { received.add (f); }

    bool accept = true;
    juce::Array<juce::File> asked, received;
};

// A receiver that knows the content of the file it lost, as an audio data client restored from
// a state does.
struct WantingReceiver : public RecordingReceiver
{
    FileContent getWantedContent() override { return wanted; }
    FileContent wanted;
};

// What the calling thread has read so far (through read and its kin), as the system counts it.
juce::int64 bytesReadByThisThread()
{
    return test::ioCount ("/proc/thread-self/io", "rchar:");
}

Scratcher& scratcherOf (juce::AudioProcessor& instance)
{
    return dynamic_cast<Quelix*> (dynamic_cast<VeskStudioFrame*> (&instance)->getProduct())->getModule().getScratcher();
}

// Restores the state, whose sample is missing, into a new instance: the search in the folder
// finds the file for its one request, and once it is handed over the instance plays it.
void expectFoundAfterRestore (const juce::MemoryBlock& state, const juce::File& folder, const juce::File& found)
{
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->setStateInformation (state.getData(), (int) state.getSize());
    auto* list = WisedFileList::getInstanceWithoutCreating();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumRequests(), 1);
    const auto request = list->getRequests()[0];

    list->search (foldersOf ({ folder }), false);
    ASSERT_TRUE (test::pumpUntil ([&] { return ! list->isChecking(); }, 20000));
    ASSERT_NE (request.get(), nullptr);
    EXPECT_EQ (request->getFile(), found);
    EXPECT_EQ (request->getNote(), juce::String());
    EXPECT_EQ (list->getLastSearch().found, 1);

    list->handOver();
    EXPECT_EQ (scratcherOf (*instance).getPart().getPathName(), found.getFullPathName());
    list->dropAll();
}

// A list that reads and writes "path.xml" in a temporary folder.
struct ListInTemp
{
    TempFolder temp;
    juce::File pathFile = temp.file ("Vesk/path.xml");
    std::unique_ptr<WisedFileList> list = std::make_unique<WisedFileList> (juce::Array<juce::File> { pathFile }, pathFile);

    WisedFile* request (const juce::File& missing, FileReciever* receiver)
    {
        auto* r = new WisedFile (receiver);
        r->setFile (missing);
        list->addFile (r);
        return r;
    }
};
} // namespace

TEST (WisedFile, CandidatesMustBeRegularFilesTheReceiverAccepts)
{
    TempFolder temp;
    const auto wav = temp.file ("a.wav");
    wav.replaceWithText ("x");
    const auto fifo = temp.file ("p.wav");
    ASSERT_TRUE (makeFifo (fifo));

    RecordingReceiver receiver;
    WisedFile request (&receiver);
    EXPECT_TRUE (request.canReceive (wav));
    EXPECT_FALSE (request.canReceive (temp.dir));
    EXPECT_FALSE (request.canReceive (fifo));
    EXPECT_FALSE (request.canReceive (juce::File ("/dev/zero")));
    EXPECT_EQ (receiver.asked.size(), 1); // only the regular file reached the receiver

    receiver.accept = false;
    EXPECT_FALSE (request.canReceive (wav));

    WisedFile unowned (nullptr);
    EXPECT_TRUE (unowned.canReceive (wav));
}

TEST (WisedFile, SetFileComparesPathsAsThePlatformDoes)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    WisedFile request (nullptr);
    request.addChangeListener (&counter);
    request.setFile (juce::File ("/samples/kick.wav"));
    request.dispatchPendingMessages();
    request.setFile (juce::File ("/samples/kick.wav"));
    request.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    // On Linux these are two files.
    request.setFile (juce::File ("/samples/Kick.wav"));
    request.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (request.getFile(), juce::File ("/samples/Kick.wav"));
    request.removeChangeListener (&counter);
}

TEST (WisedFileList, PathFileRoundTripsAndBadFilesGiveNoFolders)
{
    TempFolder temp;
    const auto pathFile = temp.file ("Vesk/path.xml");
    const auto a = temp.file ("a"), b = temp.file ("b b");

    {
        WisedFileList list ({ pathFile }, pathFile);
        EXPECT_EQ (list.getSearchFolders().getNumPaths(), 0);
        list.setSearchFolders (foldersOf ({ a, b }));
    }
    ASSERT_TRUE (pathFile.existsAsFile());
    auto xml = juce::parseXML (pathFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "paths");
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "path");
    EXPECT_EQ (xml->getChildElement (1)->getStringAttribute ("path"), b.getFullPathName());

    {
        WisedFileList list ({ pathFile }, pathFile);
        EXPECT_EQ (list.getSearchFolders().toString(), foldersOf ({ a, b }).toString());
    }

    const std::pair<juce::String, int> cases[] = {
        { "<paths/>", 0 },
        { "<whatever><folder path=\"/x\"/><p path=\"/y\"/></whatever>", 2 }, // other tags still count
        { "<paths><path path=\"relative/dir\"/><path/><path path=\"/z\"/></paths>", 1 },
        { "<paths><path path=", 0 }, // malformed
        // Refused whole: a self-referencing entity, elements nested 30,000 deep.
        { "<!DOCTYPE paths [<!ENTITY e \"&e;&e;\">]><paths><path path=\"/a\"/><path path=\"/&e;\"/></paths>", 0 },
        { "<paths><path path=\"/a\"/>" + juce::String::repeatedString ("<a>", 30000) + juce::String::repeatedString ("</a>", 30000) + "</paths>", 0 },
        { "", 0 },
    };
    for (const auto& [text, expected] : cases)
    {
        pathFile.replaceWithText (text);
        juce::FileSearchPath folders;
        WisedFileList::readPathFile (pathFile, folders);
        EXPECT_EQ (folders.getNumPaths(), expected) << text;
    }

    // A FIFO of that name is not read (it would block).
    pathFile.deleteFile();
    ASSERT_TRUE (makeFifo (pathFile));
    juce::FileSearchPath folders;
    WisedFileList::readPathFile (pathFile, folders);
    EXPECT_EQ (folders.getNumPaths(), 0);
}

// Search folders whose names hold any text come back from "path.xml" as the same folders, written
// as they stand, as every earlier file holds them.
TEST (WisedFileList, SearchFoldersComeBackAsTheSameBytes)
{
    using namespace vesk::test;
    TempFolder temp;
    const auto pathFile = temp.file ("Vesk/path.xml");
    juce::FileSearchPath folders;
    for (const auto& name : savedTextNames())
    {
        const auto folder = temp.dir.getChildFile (juce::String::fromUTF8 (name.c_str()));
        ASSERT_TRUE (folder.createDirectory()) << printable (name);
        folders.add (folder);
    }

    {
        WisedFileList list ({ pathFile }, pathFile);
        list.setSearchFolders (folders);
    }
    const auto xml = juce::parseXML (pathFile);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), (int) savedTextNames().size());

    WisedFileList list ({ pathFile }, pathFile);
    const auto& read = list.getSearchFolders();
    ASSERT_EQ (read.getNumPaths(), folders.getNumPaths());
    for (int i = 0; i < folders.getNumPaths(); ++i)
    {
        SCOPED_TRACE (printable (savedTextNames()[(size_t) i]));
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("path"), folders[i].getFullPathName());
        EXPECT_EQ (bytesOf (read[i]), bytesOf (folders[i]));
        EXPECT_TRUE (read[i].isDirectory());
    }
}

// Search-folder files that took JUCE's reader past the earlier guard into unbounded recursion (a
// closing tag holding a quote; "<!-->" opening a comment of stray closing tags): each is refused
// with a line naming it, gives no folders, and stays as it was when the list goes.
TEST (WisedFileList, HostilePathFilesAreRefusedWithTheirLogLine)
{
    for (const auto& trick : hostile_xml::tricks())
    {
        TempFolder temp;
        const auto pathFile = temp.file ("Vesk/path.xml");
        pathFile.getParentDirectory().createDirectory();
        const auto text = "<paths><path path=\"/a\"/>" + trick.inner + "</paths>";
        pathFile.replaceWithText (text);

        LogCatcher log;
        {
            WisedFileList list ({ pathFile }, pathFile);
            EXPECT_EQ (list.getSearchFolders().getNumPaths(), 0);
        }
        ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (log.lines[0].contains (pathFile.getFullPathName() + " was ignored: ") && log.lines[0].contains (trick.reason)) << log.lines[0];
        EXPECT_EQ (pathFile.loadFileAsString(), text);
    }
}

TEST (WisedFileList, ReadsEveryPathFileAndWritesOnlyChangesToTheUsersFile)
{
    TempFolder temp;
    const auto common = temp.file ("opt/Vesk/path.xml"), user = temp.file ("home/Vesk/path.xml");
    common.getParentDirectory().createDirectory();
    common.replaceWithText ("<paths><path path=\"/a\"/><path path=\"/b\"/></paths>");

    {
        WisedFileList list ({ common, user }, user);
        EXPECT_EQ (list.getSearchFolders().toString(), "/a;/b");
    }
    EXPECT_FALSE (user.exists()); // nothing changed, nothing written

    {
        WisedFileList list ({ common, user }, user);
        auto folders = list.getSearchFolders();
        folders.add (juce::File ("/c"));
        list.setSearchFolders (folders);
    }
    {
        WisedFileList list ({ common, user }, user);
        EXPECT_EQ (list.getSearchFolders().toString(), "/a;/b;/c");
    }
}

// "path.xml" holds the folders as soon as they change, while the list lives on (a host may never
// let it go); a write that fails part way leaves the file as it was, and the folders are written
// once more when the list goes.
TEST (WisedFileList, FoldersAreWrittenWholeAsSoonAsTheyChange)
{
    TempFolder temp;
    const auto pathFile = temp.file ("Vesk/path.xml");
    const auto first = foldersOf ({ temp.file ("a") }), longer = foldersOf ({ temp.file ("a"), temp.file (juce::String::repeatedString ("b", 200)) });

    auto list = std::make_unique<WisedFileList> (juce::Array<juce::File> { pathFile }, pathFile);
    list->setSearchFolders (first);
    EXPECT_EQ (foldersWrittenIn (pathFile), first.toString());

    {
        // Room for the file as it is, not for the longer one.
        settings_files::FileSizeLimit limit ((rlim_t) pathFile.getSize() + 50);
        list->setSearchFolders (longer);
    }
    EXPECT_EQ (list->getSearchFolders().toString(), longer.toString());
    EXPECT_EQ (foldersWrittenIn (pathFile), first.toString());
    EXPECT_EQ (pathFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no new file left beside it";

    list.reset();
    EXPECT_EQ (foldersWrittenIn (pathFile), longer.toString());
}

// Folders that cannot be saved (a full disk: every write fails with ENOSPC) are said, in one line
// of the log for each save that fails and in the note the dialogs show, until a save succeeds;
// at the list's end, the line says this session's changes are lost.
TEST (WisedFileList, FoldersThatCannotBeSavedAreSaid)
{
    TempFolder temp;
    const auto pathFile = temp.file ("Vesk/path.xml");
    const auto first = foldersOf ({ temp.file ("a") }), second = foldersOf ({ temp.file ("a"), temp.file ("b") }),
               third = foldersOf ({ temp.file ("c") });
    auto list = std::make_unique<WisedFileList> (juce::Array<juce::File> { pathFile }, pathFile);
    list->setSearchFolders (first);
    const auto failure = "the search folders could not be saved to " + pathFile.getFullPathName()
                       + ": the new file could not be written (No space left on device); ";

    LogCatcher log;
    {
        FailingCalls disk (pathFile.getParentDirectory());
        disk.failWrites (ENOSPC);
        list->setSearchFolders (second);
        EXPECT_GE (disk.getFailedWrites(), 1);
    }
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[0], "Quelix: " + failure + "the file is left as it was, and the folders are saved again at their next change.");
    EXPECT_EQ (list->getSaveFailure(), "the search folders could not be saved to \"" + pathFile.getFullPathName()
                                           + "\": the new file could not be written (No space left on device); they are saved "
                                             "again at the next change");
    EXPECT_EQ (foldersWrittenIn (pathFile), first.toString());

    // Saved at the next change: nothing more to say.
    list->setSearchFolders (third);
    EXPECT_EQ (foldersWrittenIn (pathFile), third.toString());
    EXPECT_EQ (list->getSaveFailure(), "");
    EXPECT_EQ (log.lines.size(), 1);

    {
        FailingCalls disk (pathFile.getParentDirectory());
        disk.failWrites (ENOSPC);
        list->setSearchFolders (second);
        list.reset();
    }
    ASSERT_EQ (log.lines.size(), 3) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[2], "Quelix: " + failure + "the changes of this session are lost, and the file is left as it was.");
    EXPECT_EQ (foldersWrittenIn (pathFile), third.toString());
    EXPECT_EQ (pathFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

// A "path.xml" that is a symbolic link (into a folder of dotfiles) is read and written through
// it: the link stays, its target holds the folders, and what an unfinished save left beside the
// target is removed.
TEST (WisedFileList, APathFileThatIsALinkIsWrittenThroughIt)
{
    TempFolder temp;
    const auto link = temp.file ("config/Vesk/path.xml"), target = temp.file ("dots/path.xml");
    ASSERT_TRUE (link.getParentDirectory().createDirectory() && target.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink ("../../dots/path.xml", link.getFullPathName().toRawUTF8()), 0);
    const auto folders = foldersOf ({ temp.file ("a"), temp.file ("b") });

    for (const bool targetMade : { false, true })
    {
        SCOPED_TRACE (targetMade ? "a link to a file" : "a link to a file not made yet");
        const auto leftover = target.getSiblingFile (".path.xml.saving-1f");
        ASSERT_TRUE (leftover.replaceWithText ("<paths>"));
        {
            WisedFileList list ({ link }, link);
            EXPECT_EQ (list.getSearchFolders().toString(), targetMade ? folders.toString() : juce::String());
            EXPECT_FALSE (leftover.exists());
            list.setSearchFolders (targetMade ? foldersOf ({ temp.file ("c") }) : folders);
        }
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (foldersWrittenIn (target), targetMade ? temp.file ("c").getFullPathName() : folders.toString());
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }
}

TEST (WisedFileList, SearchFoldersPersistInTheUsersMakerFolder)
{
    TemporaryHome home;
    const auto userFile = getUserDataFolder().getChildFile ("path.xml");
    ASSERT_TRUE (userFile.isAChildOf (home.getFolder()));

    {
        WisedFileList list;
        list.setSearchFolders (foldersOf ({ home.getFolder().getChildFile ("samples") }));
    }
    ASSERT_TRUE (userFile.existsAsFile());

    WisedFileList list;
    EXPECT_EQ (list.getSearchFolders()[0], home.getFolder().getChildFile ("samples"));
}

TEST (WisedFileList, SearchAcceptsOneMatchOnly)
{
    ListInTemp t;
    const auto one = t.temp.file ("one"), two = t.temp.file ("two");
    ASSERT_TRUE (one.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (two.createDirectory());

    // kick.wav: once in "one"; snare.wav: in both; hat.wav: only a folder of that name;
    // deep.wav: only in a subfolder; "[x]*.wav": a name that would be a pattern.
    one.getChildFile ("kick.wav").replaceWithText ("k");
    one.getChildFile ("snare.wav").replaceWithText ("s1");
    two.getChildFile ("snare.wav").replaceWithText ("s2");
    one.getChildFile ("hat.wav").createDirectory();
    one.getChildFile ("sub/deep.wav").replaceWithText ("d");
    one.getChildFile ("[x]*.wav").replaceWithText ("p");
    one.getChildFile ("xy.wav").replaceWithText ("q");

    RecordingReceiver receiver;
    const auto gone = juce::File ("/gone");
    auto* kick = t.request (gone.getChildFile ("kick.wav"), &receiver);
    auto* snare = t.request (gone.getChildFile ("snare.wav"), &receiver);
    auto* hat = t.request (gone.getChildFile ("hat.wav"), &receiver);
    auto* deep = t.request (gone.getChildFile ("deep.wav"), &receiver);
    auto* pattern = t.request (gone.getChildFile ("[x]*.wav"), &receiver);

    // The result counts the requests that got their one match.
    const auto flat = t.list->search (foldersOf ({ one, two }), false);
    EXPECT_EQ (flat.found, 2);
    EXPECT_EQ (flat.searched, 5);
    EXPECT_TRUE (flat.complete);
    EXPECT_EQ (kick->getFile(), one.getChildFile ("kick.wav"));
    EXPECT_EQ (snare->getFile(), gone.getChildFile ("snare.wav"));
    EXPECT_EQ (hat->getFile(), gone.getChildFile ("hat.wav"));
    EXPECT_EQ (deep->getFile(), gone.getChildFile ("deep.wav"));
    EXPECT_EQ (pattern->getFile(), one.getChildFile ("[x]*.wav"));

    EXPECT_EQ (t.list->search (foldersOf ({ one, two }), true).found, 3);
    EXPECT_EQ (deep->getFile(), one.getChildFile ("sub/deep.wav"));
    EXPECT_EQ (kick->getFile(), one.getChildFile ("kick.wav")); // found again: the same file

    // A refusing receiver keeps its request as it was.
    RecordingReceiver refusing;
    refusing.accept = false;
    auto* refused = t.request (gone.getChildFile ("xy.wav"), &refusing);
    EXPECT_EQ (t.list->search (foldersOf ({ one }), false).found, 3) << "kick, snare and the pattern, not xy.wav";
    EXPECT_EQ (refused->getFile(), gone.getChildFile ("xy.wav"));
}

// Only regular files of the name count; a name found in several places keeps its request as it
// was, and its note says where (naming no more than maxPlacesNamed of them).
TEST (WisedFileList, SearchCountsRegularFilesAndSaysWhereANameWasFoundSeveralTimes)
{
    ListInTemp t;
    juce::Array<juce::File> dirs;
    for (int i = 0; i < 4; ++i)
    {
        dirs.add (t.temp.file ("d" + juce::String (i)));
        ASSERT_TRUE (dirs.getLast().createDirectory());
    }

    // kick.wav: a file beside a folder and a FIFO of that name; snare.wav: a file in two folders;
    // hat.wav: in all four.
    dirs[0].getChildFile ("kick.wav").replaceWithText ("k");
    ASSERT_TRUE (dirs[1].getChildFile ("kick.wav").createDirectory());
    ASSERT_TRUE (makeFifo (dirs[2].getChildFile ("kick.wav")));
    dirs[1].getChildFile ("snare.wav").replaceWithText ("s1");
    dirs[3].getChildFile ("snare.wav").replaceWithText ("s2");
    for (const auto& d : dirs)
        d.getChildFile ("hat.wav").replaceWithText ("h");

    RecordingReceiver receiver;
    auto* kick = t.request (juce::File ("/gone/kick.wav"), &receiver);
    auto* snare = t.request (juce::File ("/gone/snare.wav"), &receiver);
    auto* hat = t.request (juce::File ("/gone/hat.wav"), &receiver);

    const auto result = t.list->search (foldersOf ({ dirs[0], dirs[1], dirs[2], dirs[3] }), false);
    EXPECT_EQ (result.found, 1);
    EXPECT_EQ (kick->getFile(), dirs[0].getChildFile ("kick.wav"));
    EXPECT_EQ (kick->getNote(), "");
    EXPECT_EQ (receiver.asked, juce::Array<juce::File> { dirs[0].getChildFile ("kick.wav") });

    const auto quote = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };
    EXPECT_EQ (snare->getFile(), juce::File ("/gone/snare.wav"));
    EXPECT_EQ (snare->getNote(), "snare.wav was found in 2 places, " + quote (dirs[1].getChildFile ("snare.wav")) + ", "
                                     + quote (dirs[3].getChildFile ("snare.wav")) + ": choose one in its row");
    EXPECT_EQ (hat->getFile(), juce::File ("/gone/hat.wav"));
    EXPECT_EQ (hat->getNote(), "hat.wav was found in 3 or more places, " + quote (dirs[0].getChildFile ("hat.wav")) + ", "
                                   + quote (dirs[1].getChildFile ("hat.wav")) + ", " + quote (dirs[2].getChildFile ("hat.wav"))
                                   + ": choose one in its row");

    // A search of one folder finds one of each there: the notes go.
    EXPECT_EQ (t.list->search (foldersOf ({ dirs[3] }), false).found, 2);
    EXPECT_EQ (hat->getNote(), "");
    EXPECT_EQ (snare->getFile(), dirs[3].getChildFile ("snare.wav"));
}

// A receiver that knows the content it wants gets a candidate only once its content has been
// compared: a candidate of another size is refused at once, without reading it; one of the same
// size (or of a size not known) is read on the list's own thread, not on the message thread, and
// the search's result follows.
TEST (WisedFileList, CandidatesAreComparedAwayFromTheMessageThreadSizeFirst)
{
    TempFolder samples;
    const auto original = samples.file ("kick.wav");
    ASSERT_TRUE (writeAudioFile (original, makeSignal (2, 1 << 18)));
    const auto content = contentOfRegularFile (original);
    ASSERT_TRUE (content.isKnown());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (original.loadFileAsData (bytes));
    static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 1;

    struct Case
    {
        const char* what;
        juce::int64 recordedSize;
        std::function<void (const juce::File&)> write;
        bool read, taken;
        juce::String note;
    };
    const auto quoteOf = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };
    const Case cases[] = {
        { "the same file", content.size, [&] (const juce::File& f) { original.copyFileTo (f); }, true, true, {} },
        { "the same file, no size recorded", -1, [&] (const juce::File& f) { original.copyFileTo (f); }, true, true, {} },
        { "one byte more", content.size, [&] (const juce::File& f) { original.copyFileTo (f); f.appendText ("x"); }, false, false,
          " is not the same file: it holds " + juce::String (content.size + 1) + " bytes, the missing one held " + juce::String (content.size) },
        { "one bit other", content.size, [&] (const juce::File& f) { f.replaceWithData (bytes.getData(), bytes.getSize()); }, true, false,
          " is not the same file: its content differs from the missing one's" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ListInTemp t;
        const auto candidate = t.temp.file ("found/kick.wav");
        candidate.getParentDirectory().createDirectory();
        c.write (candidate);

        WantingReceiver receiver;
        receiver.wanted = { content.md5, c.recordedSize };
        auto* request = t.request (juce::File ("/gone/kick.wav"), &receiver);

        const auto readBefore = bytesReadByThisThread();
        const auto result = t.list->search (foldersOf ({ candidate.getParentDirectory() }), false);
        EXPECT_EQ (result.checking, c.read ? 1 : 0);
        EXPECT_EQ (t.list->isChecking(), c.read);
        EXPECT_EQ (request->getFile(), juce::File ("/gone/kick.wav")) << "nothing taken before it is compared";

        ASSERT_TRUE (test::pumpUntil ([&] { return ! t.list->isChecking(); }, 20000));
        EXPECT_LT (bytesReadByThisThread() - readBefore, content.size / 2) << "read on the message thread";
        EXPECT_EQ (request->getFile(), c.taken ? candidate : juce::File ("/gone/kick.wav"));
        EXPECT_EQ (t.list->getLastSearch().found, c.taken ? 1 : 0);
        EXPECT_EQ (t.list->getLastSearch().checking, 0);
        EXPECT_EQ (request->getNote(), c.note.isEmpty() ? juce::String() : quoteOf (candidate) + c.note);
    }
}

// A candidate on a share that stops answering: its read stalls on the list's thread. "cancel" and
// the list's deletion (as the last instance goes) return while the read still waits; once it
// returns, the thread ends on its own and tells the list, which is gone, nothing.
TEST (WisedFileList, AStalledCandidateReadHoldsUpNeitherCancelNorTheListsDeletion)
{
    TempFolder samples;
    const auto original = samples.file ("kick.wav");
    ASSERT_TRUE (writeAudioFile (original, makeSignal (1, 30000)));
    const auto content = contentOfRegularFile (original);
    ASSERT_TRUE (content.isKnown());

    ListInTemp t;
    const auto candidate = t.temp.file ("share/kick.wav");
    ASSERT_TRUE (candidate.getParentDirectory().createDirectory() && original.copyFileTo (candidate));
    test::StallingFile stall (candidate, 4096, content.size);
    const auto letGoBefore = DetachableWorker::getNumThreadsLetGo();

    WantingReceiver receiver;
    receiver.wanted = content;
    t.request (juce::File ("/gone/kick.wav"), &receiver);
    EXPECT_EQ (t.list->search (foldersOf ({ candidate.getParentDirectory() }), false).checking, 1);
    ASSERT_TRUE (stall.waitForStalledReads (1, 20000));

    t.list->stopChecks();
    EXPECT_FALSE (t.list->isChecking());
    t.list.reset();
    EXPECT_EQ (stall.getNumStalledReads(), 1) << "deleting the list waited for the read";
    EXPECT_EQ (DetachableWorker::getNumThreadsLetGo(), letGoBefore + 1);

    stall.release();
    EXPECT_TRUE (test::pumpUntil ([&] { return DetachableWorker::getNumThreadsLetGo() == letGoBefore; }, 20000));
    test::pumpPending();
    EXPECT_EQ (receiver.received.size(), 0);
}

// After a cancel, a new search does not wait behind a read that stalled: its comparison runs on
// a thread of its own, and takes the copy it finds while the stalled read is still out.
TEST (WisedFileList, ANewSearchAfterACancelIsNotHeldUpByAStalledRead)
{
    TempFolder samples;
    const auto original = samples.file ("kick.wav");
    ASSERT_TRUE (writeAudioFile (original, makeSignal (1, 30000)));
    const auto content = contentOfRegularFile (original);

    ListInTemp t;
    const auto stalled = t.temp.file ("share/kick.wav"), local = t.temp.file ("local/kick.wav");
    for (const auto& f : { stalled, local })
        ASSERT_TRUE (f.getParentDirectory().createDirectory() && original.copyFileTo (f));
    test::StallingFile stall (stalled, 4096, content.size);

    WantingReceiver receiver;
    receiver.wanted = content;
    auto* request = t.request (juce::File ("/gone/kick.wav"), &receiver);
    EXPECT_EQ (t.list->search (foldersOf ({ stalled.getParentDirectory() }), false).checking, 1);
    ASSERT_TRUE (stall.waitForStalledReads (1, 20000));

    t.list->stopChecks();
    EXPECT_EQ (t.list->search (foldersOf ({ local.getParentDirectory() }), false).checking, 1);
    EXPECT_TRUE (test::pumpUntil ([&] { return ! t.list->isChecking(); }, 20000)) << "the comparison waited behind the stalled read";
    EXPECT_EQ (request->getFile(), local);
    EXPECT_EQ (stall.getNumStalledReads(), 1);

    stall.release();
}

// A sample that is there but cannot be read (its permissions keep this process out): a state
// naming it lists it as missing with a note saying why, and one log line says the same, however
// often it is looked at. A search that finds it there, or finds another copy that cannot be read,
// says why of that file instead of finding it.
TEST (WisedFileList, ASampleThatCannotBeReadIsListedWithTheReason)
{
    TemporaryHome home;
    WisedFileList::deleteInstance();
    TempFolder temp;
    const auto sample = temp.file ("pack/kick.wav"), copy = temp.file ("copy/kick.wav");
    for (const auto& f : { sample, copy })
    {
        ASSERT_TRUE (f.getParentDirectory().createDirectory() && writeAudioFile (f, makeSignal (1, 1000)));
        ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0), 0);
    }
    const AsOrdinaryUser user;
    if (::faccessat (AT_FDCWD, sample.getFullPathName().toRawUTF8(), R_OK, AT_EACCESS) == 0)
        GTEST_SKIP() << "this process reads any file";

    const auto reason = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\" exists but cannot be read: permission denied"; };
    LogCatcher log;
    AudioPart client (true);
    juce::XmlElement loop ("audioloop");
    loop.createNewChildElement ("audiodataclient")->setAttribute ("path", sample.getFullPathName());
    client.readXml (loop);

    auto* list = WisedFileList::getInstanceWithoutCreating();
    ASSERT_NE (list, nullptr);
    const auto requests = list->getRequests();
    ASSERT_EQ (requests.size(), 1);
    auto* request = requests[0].get();
    ASSERT_NE (request, nullptr);
    EXPECT_EQ (request->getNote(), reason (sample));

    EXPECT_EQ (list->search (foldersOf ({ sample.getParentDirectory() }), false).found, 0);
    EXPECT_EQ (request->getNote(), reason (sample));
    EXPECT_EQ (list->search (foldersOf ({ copy.getParentDirectory() }), false).found, 0);
    EXPECT_EQ (request->getNote(), reason (copy));
    EXPECT_EQ (list->search (foldersOf ({ copy.getParentDirectory() }), false).found, 0);
    EXPECT_EQ (log.lines, juce::StringArray ("Quelix: " + reason (sample) + ".", "Quelix: " + reason (copy) + "."));

    list->dropAll();
    WisedFileList::deleteInstance();
}

// Names that are not UTF-8 text in a searched folder (and a folder of such a name) are left out,
// with one line for each folder that held them: the wanted file is found, no other file is taken
// for it (not even one whose name reads the same once its stray bytes are read as U+FFFD), and
// nothing in the folders changes.
TEST (WisedFileList, SearchLeavesOutNamesThatAreNotUtf8)
{
    using namespace vesk::test;
    ListInTemp t;
    const auto folder = t.temp.file ("pack");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& name : namesNotUtf8())
        ASSERT_TRUE (writeFileOfBytes (folder, name, name)) << printable (name);
    ASSERT_TRUE (makeFolderOfBytes (folder, "\xe0 deeper"));
    ASSERT_TRUE (writeFileOfBytes (folder, "\xe0 deeper/\x80 bass.xml", "deeper"));
    folder.getChildFile ("kick.wav").replaceWithText ("k");

    RecordingReceiver receiver;
    const juce::File gone ("/gone");
    auto* kick = t.request (gone.getChildFile ("kick.wav"), &receiver);
    auto* lookalike = t.request (gone.getChildFile (juce::CharPointer_UTF8 ("\xef\xbf\xbd bass.xml")), &receiver);

    LogCatcher log;
    const auto result = t.list->search (foldersOf ({ folder }), true);
    EXPECT_EQ (result.found, 1);
    EXPECT_EQ (kick->getFile(), folder.getChildFile ("kick.wav"));
    EXPECT_EQ (lookalike->getFile(), gone.getChildFile (juce::CharPointer_UTF8 ("\xef\xbf\xbd bass.xml")));
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.lines[0], "Quelix: names in " + folder.getFullPathName()
                                 + " that are not UTF-8 text were left out of its listing: no file can be opened under such a name.");

    for (const auto& name : namesNotUtf8())
        EXPECT_EQ (contentOfBytes (folder, name), name) << printable (name);
    EXPECT_EQ (contentOfBytes (folder, "\xe0 deeper/\x80 bass.xml"), "deeper");
}

TEST (WisedFileList, RecursiveSearchSurvivesSymlinkLoops)
{
    ListInTemp t;
    const auto root = t.temp.file ("root");
    ASSERT_TRUE (root.getChildFile ("a/b").createDirectory());
    ASSERT_TRUE (root.createSymbolicLink (root.getChildFile ("a/b/up"), true));
    ASSERT_TRUE (root.getChildFile ("a").createSymbolicLink (root.getChildFile ("a/b/sideways"), true));
    root.getChildFile ("a/b/loop.wav").replaceWithText ("l");

    RecordingReceiver receiver;
    auto* request = t.request (juce::File ("/gone/loop.wav"), &receiver);

    const auto started = juce::Time::getMillisecondCounter();
    t.list->search (foldersOf ({ root }), true);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_EQ (request->getFile(), root.getChildFile ("a/b/loop.wav")); // one file, however reached
}

// A long list of folders (20,000, as "path.xml" may hold): one search looks at a bounded number
// of them, keeps what it found there and says it stopped; within the bounds it covers everything.
TEST (WisedFileList, OneSearchLooksAtABoundedNumberOfFolders)
{
    ListInTemp t;
    juce::FileSearchPath folders;
    for (int i = 0; i < 20000; ++i)
        folders.add (t.temp.file ("f" + juce::String (i)));
    const auto early = t.temp.file ("f5"), late = t.temp.file ("f15000");
    ASSERT_TRUE (early.createDirectory() && late.createDirectory());
    early.getChildFile ("early.wav").replaceWithText ("e");
    late.getChildFile ("late.wav").replaceWithText ("l");

    RecordingReceiver receiver;
    auto* first = t.request (juce::File ("/gone/early.wav"), &receiver);
    auto* second = t.request (juce::File ("/gone/late.wav"), &receiver);
    LogCatcher log;
    const auto stopped = t.list->search (folders, true);
    EXPECT_FALSE (stopped.complete);
    EXPECT_EQ (stopped.found, 1);
    EXPECT_EQ (first->getFile(), early.getChildFile ("early.wav"));
    EXPECT_EQ (second->getFile(), juce::File ("/gone/late.wav"));
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("stopped after looking at 10000 folders")) << log.lines[0];

    EXPECT_TRUE (t.list->search (foldersOf ({ early, late }), true).complete);
    EXPECT_EQ (second->getFile(), late.getChildFile ("late.wav"));
}

// Restoring a state whose sample is missing files a request; a long "path.xml" is read only when
// the folders are first asked for, whole and in its order.
TEST (WisedFileList, MissingSampleInAStateIsRequestedWithALongPathList)
{
    TemporaryHome home;
    WisedFileList::deleteInstance();
    juce::FileSearchPath listed;
    for (int i = 0; i < 20000; ++i)
        listed.add (home.getFolder().getChildFile ("folders/f" + juce::String (i)));
    ASSERT_TRUE (WisedFileList::writePathFile (getUserDataFolder().getChildFile ("path.xml"), listed));

    const auto sample = home.getFolder().getChildFile ("gone.wav");
    ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 4410)));
    juce::MemoryBlock state;
    {
        std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
        auto* frame = dynamic_cast<VeskStudioFrame*> (source.get());
        dynamic_cast<Quelix*> (frame->getProduct())->getModule().getScratcher().loadFile (sample);
        source->getStateInformation (state);
    }
    ASSERT_TRUE (sample.deleteFile());

    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    instance->setStateInformation (state.getData(), (int) state.getSize());

    auto* list = WisedFileList::getInstanceWithoutCreating();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumRequests(), 1);
    EXPECT_EQ (list->getRequests()[0]->getFile(), sample);
    EXPECT_EQ (list->getSearchFolders().toString(), listed.toString());

    list->dropAll();
    instance.reset();
    WisedFileList::deleteInstance();
}

// A host in a Turkish locale, where 'I' lowers to a dotless i: a sample named in capitals that has
// gone missing is found by its name, taken by the instrument as it would be in any other locale,
// and loaded from where it was found.
TEST (WisedFileList, ASampleNamedInCapitalsIsFoundInATurkishLocale)
{
    if (! test::runsInTurkishLocale())
        return;

    TemporaryHome home;
    WisedFileList::deleteInstance();
    const auto sample = home.getFolder().getChildFile ("LOOP.AIF");
    // Written under a name JUCE's writer lookup still knows in this locale.
    ASSERT_TRUE (writeAudioFile (home.getFolder().getChildFile ("loop.aif"), makeSignal (2, 4410)));
    ASSERT_TRUE (home.getFolder().getChildFile ("loop.aif").moveFileTo (sample));

    juce::MemoryBlock state;
    {
        std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
        auto& scratcher = scratcherOf (*source);
        scratcher.loadFile (sample);
        ASSERT_EQ (scratcher.getPart().getPathName(), sample.getFullPathName());
        ASSERT_FALSE (digestOf (scratcher.getPart()).isEmpty());
        source->getStateInformation (state);
    }
    const auto found = home.getFolder().getChildFile ("found/LOOP.AIF");
    ASSERT_TRUE (found.getParentDirectory().createDirectory());
    ASSERT_TRUE (sample.moveFileTo (found));

    expectFoundAfterRestore (state, found.getParentDirectory(), found);
    WisedFileList::deleteInstance();
}

// A state names a sample that was edited after the state was saved (the host closed meanwhile).
// The instance restored from it plays the file as it is now, says once that it has changed, and
// saves the digest and size of what it plays; so once the sample's folder has moved, the search
// finds the file by what it holds now.
TEST (WisedFileList, ASampleEditedSinceItsStateWasSavedIsSavedAndFoundByWhatItHoldsNow)
{
    TemporaryHome home;
    WisedFileList::deleteInstance();
    // The digest and size a state gives its sample.
    const auto savedContent = [] (juce::AudioProcessor& p) {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* client = xml != nullptr ? test::findFirstDescendant (*xml, "audiodataclient") : nullptr;
        return client == nullptr ? FileContent {}
                                 : FileContent { client->getStringAttribute ("md5"), client->getStringAttribute ("size").getLargeIntValue() };
    };

    const auto folder = home.getFolder().getChildFile ("samples");
    const auto sample = folder.getChildFile ("take.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 4410)));
    juce::MemoryBlock saved;
    {
        std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
        scratcherOf (*source).loadFile (sample);
        ASSERT_FALSE (digestOf (scratcherOf (*source).getPart()).isEmpty());
        source->getStateInformation (saved);
    }

    ASSERT_TRUE (writeAudioFile (sample, makeSignal (1, 3000)));
    const auto edited = contentOfRegularFile (sample);
    ASSERT_TRUE (edited.isKnown());

    LogCatcher log;
    juce::MemoryBlock savedAgain;
    {
        std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
        for (int i = 0; i < 2; ++i)
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_NE (scratcherOf (*instance).getPart().getPart(), nullptr);
        EXPECT_EQ (scratcherOf (*instance).getPart().getPart()->getLength(), 3000.0);
        EXPECT_TRUE (test::pumpUntil ([&] { return savedContent (*instance).md5 == edited.md5; }));
        EXPECT_EQ (savedContent (*instance).size, edited.size);
        instance->getStateInformation (savedAgain);
    }
    int said = 0;
    for (const auto& line : log.lines)
        said += line.contains (sample.getFullPathName()) && line.contains ("has changed since the state naming it was saved") ? 1 : 0;
    EXPECT_EQ (said, 1) << log.lines.joinIntoString ("\n");

    const auto moved = home.getFolder().getChildFile ("moved");
    ASSERT_TRUE (folder.moveFileTo (moved));
    expectFoundAfterRestore (savedAgain, moved, moved.getChildFile ("take.wav"));
    WisedFileList::deleteInstance();
}

TEST (WisedFileList, HandOverGivesEveryReceiverItsFileAndEmptiesTheList)
{
    ListInTemp t;
    RecordingReceiver first, second;
    t.request (juce::File ("/gone/1.wav"), &first);
    t.request (juce::File ("/gone/2.wav"), &second);
    t.request (juce::File ("/gone/3.wav"), nullptr);

    t.list->handOver();
    EXPECT_EQ (first.received, juce::Array<juce::File> { juce::File ("/gone/1.wav") });
    EXPECT_EQ (second.received, juce::Array<juce::File> { juce::File ("/gone/2.wav") });
    EXPECT_EQ (t.list->getNumRequests(), 0);

    // A receiver that drops its own request while taking its file.
    struct SelfCleaning : public RecordingReceiver
    {
        void receive (const juce::File& f) override
        {
            RecordingReceiver::receive (f);
            list->removeRequestsFor (this);
        }
        WisedFileList* list = nullptr;
    } selfCleaning;
    selfCleaning.list = t.list.get();
    t.request (juce::File ("/gone/5.wav"), &selfCleaning);
    t.request (juce::File ("/gone/6.wav"), &second);
    t.list->handOver();
    EXPECT_EQ (selfCleaning.received.size(), 1);
    EXPECT_EQ (second.received.size(), 2);
    EXPECT_EQ (t.list->getNumRequests(), 0);

    t.request (juce::File ("/gone/4.wav"), &first);
    t.list->dropAll();
    EXPECT_EQ (t.list->getNumRequests(), 0);
    EXPECT_EQ (first.received.size(), 1);
}

TEST (WisedFileList, RequestsOfAReceiverGoWithItAndListenersSeeThemFirst)
{
    ListInTemp t;
    RecordingReceiver staying;
    auto* leaving = new RecordingReceiver();
    t.request (juce::File ("/gone/1.wav"), leaving);
    auto* kept = t.request (juce::File ("/gone/2.wav"), &staying);
    t.request (juce::File ("/gone/3.wav"), leaving);

    // A row view refreshes on the list's synchronous message: the requests must still be alive.
    struct Rows : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            rowsSeen = list->getNumRows();
            for (const auto& r : alive)
                if (r.get() == nullptr)
                    sawDeleted = true;
        }
        WisedFileList* list = nullptr;
        juce::Array<juce::WeakReference<WisedFile>> alive;
        int rowsSeen = -1;
        bool sawDeleted = false;
    } rows;
    rows.list = t.list.get();
    rows.alive = t.list->getRequests();
    t.list->dispatchPendingMessages();
    t.list->addChangeListener (&rows);

    t.list->removeRequestsFor (leaving);
    delete leaving;

    EXPECT_EQ (rows.rowsSeen, 1);
    EXPECT_FALSE (rows.sawDeleted);
    ASSERT_EQ (t.list->getNumRequests(), 1);
    EXPECT_EQ (t.list->getRequests()[0].get(), kept);
    t.list->removeChangeListener (&rows);

    t.list->handOver(); // must not reach the deleted receiver
    EXPECT_EQ (staying.received.size(), 1);
}
// An instance the host destroys on a thread of its own while "ok" hands its sample over on the
// message thread: the receiver's requests go, and it is destroyed, only once the call into it
// has ended, and no call into it starts afterwards; also when the call into it leads to a call
// into another receiver (here it chooses a file for another request), during which the host
// destroys it.
TEST (WisedFileList, AReceiverGoingAwayOnAnotherThreadWaitsForTheCallIntoItAndGetsNoMore)
{
    struct Caller : public RecordingReceiver
    {
        bool canReceive (const juce::File& f) override
        {
            if (whileAsked != nullptr)
                whileAsked();
            return RecordingReceiver::canReceive (f);
        }
        void receive (const juce::File& f) override
        {
            RecordingReceiver::receive (f);
            whileHanded();
        }
        std::function<void()> whileAsked, whileHanded;
    };

    for (const bool nested : { false, true })
    {
        SCOPED_TRACE (nested ? "a call within the call" : "the call itself");
        ListInTemp t;
        const auto chosen = t.temp.file ("chosen.wav");
        ASSERT_TRUE (chosen.replaceWithText ("c"));

        std::atomic<bool> inCall { false }, gone { false };
        int callsAfterGone = 0;
        // Gives the other thread time to go on past removeRequestsFor, as it would without
        // waiting for the call (the bound holds a hang off, never a speed).
        const auto letTheHostGoOn = [&] {
            inCall = true;
            const auto until = juce::Time::getMillisecondCounter() + 250;
            while (! gone && juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (1);
        };

        Caller leaving, other;
        WisedFile* otherRequest = nullptr;
        leaving.whileHanded = [&] {
            if (nested)
                t.list->offer (*otherRequest, chosen, true);
            else
                letTheHostGoOn();
            if (gone)
                ++callsAfterGone;
        };
        other.whileHanded = [] {};
        if (nested)
            other.whileAsked = letTheHostGoOn;

        // "ok" hands over last first: the other request, then the leaving receiver's second one
        // while the receiver goes away.
        t.request (juce::File ("/gone/1.wav"), &leaving);
        t.request (juce::File ("/gone/2.wav"), &leaving);
        otherRequest = t.request (juce::File ("/gone/3.wav"), &other);

        std::thread host ([&] {
            while (! inCall)
                juce::Thread::sleep (1);
            t.list->removeRequestsFor (&leaving);
            gone = true; // the receiver is destroyed here
        });
        t.list->handOver();
        host.join();
        test::pumpPending();

        EXPECT_EQ (leaving.received.size(), 1);
        EXPECT_EQ (callsAfterGone, 0);
        EXPECT_EQ (t.list->getNumRequests(), 0);
    }
}

// A host restoring states that name missing samples on a thread of its own, far faster than the
// message thread turns: each restore drops its instance's request there and files a new one. The
// requests dropped go on the message thread after the rows showing them are rebuilt, all in one
// message: the dialogs rebuild their rows once, not once per restore.
TEST (WisedFileList, RequestsDroppedOnAHostThreadAreRebuiltAndDeletedInOneMessage)
{
    ListInTemp t;
    RecordingReceiver receiver;
    test::pumpPending();

    struct Rebuilds : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } rebuilds;
    t.list->addChangeListener (&rebuilds);

    constexpr int restores = 1000;
    juce::Array<juce::WeakReference<WisedFile>> dropped;
    std::thread host ([&] {
        for (int i = 0; i < restores; ++i)
        {
            dropped.add (t.request (juce::File ("/gone/" + juce::String (i) + ".wav"), &receiver));
            t.list->removeRequestsFor (&receiver);
        }
    });
    host.join();
    EXPECT_EQ (t.list->getNumRequests(), 0);

    test::pumpPending();
    // The rebuild, and the list's change message for the requests filed.
    EXPECT_LE (rebuilds.count, 2);
    int stillThere = 0;
    for (auto& request : dropped)
        stillThere += request.get() != nullptr ? 1 : 0;
    EXPECT_EQ (stillThere, 0);
    t.list->removeChangeListener (&rebuilds);
}
} // namespace vesk
