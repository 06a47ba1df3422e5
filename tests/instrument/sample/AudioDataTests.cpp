#include "instrument/AudioFixtures.h"
#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/gui/FrubelLook.h"
#include "instrument/sample/AudioDataClient.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/sample/AudioPart.h"
#include "instrument/timeline/Marker.h"
#include "instrument/files/WisedFileList.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <atomic>
#include <thread>

namespace vesk
{
using namespace vesk::testing;

namespace
{
class AudioDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerFrameFormats();
    }

    void TearDown() override
    {
        // Every client is gone: what they used has been purged, with the manager.
        EXPECT_EQ (ResourceManager::getInstanceWithoutCreating(), nullptr);
    }

    juce::File writeFixture (const juce::String& name, const juce::AudioBuffer<float>& audio, int bits = 16)
    {
        const auto file = temp.file (name);
        EXPECT_TRUE (writeAudioFile (file, audio, 44100.0, bits));
        return file;
    }

    static int requestsFor (const FileReciever* receiver)
    {
        int n = 0;
        if (auto* list = WisedFileList::getInstanceWithoutCreating())
            for (const auto& request : list->getRequests())
                n += request != nullptr && request->getReceiver() == receiver ? 1 : 0;
        return n;
    }

    TempFolder temp;
};

struct Listener : public AudioDataClientListener
{
    void audioDataChanged (AudioDataPart* p) override { changes.add (p); }
    void audioDataWillChange() override { ++willChange; }
    juce::Array<AudioDataPart*> changes;
    int willChange = 0;
};
} // namespace

TEST_F (AudioDataTest, InstrumentPartsHoldNoSamplesButEverythingElse)
{
    const auto file = writeFixture ("loop.flac", makeSignal (2, 3000));
    AudioPart client (true);
    ASSERT_TRUE (client.setFile (file, true, true));

    auto* part = client.getPart();
    ASSERT_NE (part, nullptr);
    EXPECT_EQ (part->getBuffer(), nullptr);
    EXPECT_EQ (part->getProgress(), 1.0);
    EXPECT_EQ (part->getNumChannels(), 2);
    EXPECT_EQ (part->getLength(), 3000.0);
    EXPECT_EQ (part->getSampleRate(), 44100.0);
    EXPECT_EQ (part->getBitsPerSample(), 16);
    EXPECT_EQ (part->getPath(), file);
    EXPECT_EQ (client.getLength(), 3000.0);
    EXPECT_EQ (client.getTotalLength(), 3000);
    EXPECT_EQ (part->snap (1500.0), -1.0); // nothing in memory to snap to

    ASSERT_NE (part->getOverview(), nullptr);
    EXPECT_TRUE (waitForOverview (*part->getOverview()));

    auto reader = part->createReader();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 3000);

    // A marker snapping through such a part stays where it was put.
    Marker marker (part, "start");
    marker.snapToPart = true;
    marker.setPosition (true, 0.4);
    EXPECT_DOUBLE_EQ (marker.getPosition(), 0.4);
}

TEST_F (AudioDataTest, PartsWithMemoryDataHoldEveryFrameBetweenZeroMargins)
{
    const auto audio = makeSignal (2, 1000);
    const auto file = writeFixture ("loop.wav", audio, 32);
    AudioDataClient client (false);
    ASSERT_TRUE (client.setFile (file, true, true));

    auto* part = client.getPart();
    ASSERT_NE (part, nullptr);
    auto* buffer = part->getBuffer();
    ASSERT_NE (buffer, nullptr);
    EXPECT_EQ (part->getFramesLoaded(), 1000);
    ASSERT_EQ (buffer->getNumSamples(), 1000);
    for (int c = 0; c < 2; ++c)
    {
        const auto* data = buffer->getReadPointer (c);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (data[i], audio.getSample (c, i));
        for (int i = 1; i <= 32; ++i)
        {
            EXPECT_EQ (data[-i], 0.0f);
            EXPECT_EQ (data[999 + i], 0.0f);
        }
    }
    EXPECT_EQ (client.getLeftChannel(), buffer->getReadPointer (0));
    EXPECT_EQ (client.getRightChannel(), buffer->getReadPointer (1));

    // The reader copies what there is and clears the rest, and a third channel.
    AudioDataReader reader (*part);
    reader.setNextReadPosition (900);
    juce::AudioBuffer<float> block (3, 256);
    block.applyGain (0.0f);
    block.setSample (0, 200, 1.0f);
    juce::FloatVectorOperations::fill (block.getWritePointer (2), 1.0f, 256);
    reader.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (block.getSample (1, 99), audio.getSample (1, 999));
    EXPECT_EQ (block.getSample (0, 200), 0.0f);
    EXPECT_EQ (block.getMagnitude (2, 0, 256), 0.0f);
    EXPECT_EQ (reader.getNextReadPosition(), 1156);

    auto xml = part->createXml();
    EXPECT_EQ (xml->getTagName(), "wavedata");
    EXPECT_EQ (xml->getStringAttribute ("uid"), part->getUid().toString());
    EXPECT_TRUE (xml->getAllSubText().isNotEmpty());
}

TEST_F (AudioDataTest, NearestZeroCrossing)
{
    // Stereo: channel 0 crosses between 9 and 10 and between 19 and 20; channel 1 only
    // between 19 and 20; both between 29 and 30.
    juce::AudioBuffer<float> audio (2, 40);
    for (int i = 0; i < 40; ++i)
    {
        audio.setSample (0, i, (i < 10 || (i >= 20 && i < 30)) ? 0.5f : -0.5f);
        audio.setSample (1, i, i < 20 ? 0.5f : (i < 30 ? -0.5f : 0.5f));
    }
    AudioDataClient client (false);
    ASSERT_TRUE (client.setFile (writeFixture ("x.wav", audio, 32), true, true));
    auto* part = client.getPart();

    EXPECT_EQ (part->findNearestCrossing (12), 20); // channel 0 alone at 10 doesn't count
    EXPECT_EQ (part->findNearestCrossing (25), 20); // a tie goes backward (20 and 30)
    EXPECT_EQ (part->findNearestCrossing (28), 30);
    EXPECT_EQ (part->snap (26.0), 30.0);

    juce::AudioBuffer<float> flat (1, 50);
    for (int i = 0; i < 50; ++i)
        flat.setSample (0, i, 0.25f);
    AudioDataClient noCrossing (false);
    ASSERT_TRUE (noCrossing.setFile (writeFixture ("flat.wav", flat, 32), true, true));
    EXPECT_EQ (noCrossing.getPart()->findNearestCrossing (20), -1);
}

TEST_F (AudioDataTest, ClientsOfOneFileShareOnePart)
{
    const auto kick = writeFixture ("kick.wav", makeSignal (1, 2000));
    const auto snare = writeFixture ("snare.ogg", makeSignal (2, 4000));
    const auto sameContent = temp.file ("copy/kick.wav");
    ASSERT_TRUE (sameContent.getParentDirectory().createDirectory());
    ASSERT_TRUE (kick.copyFileTo (sameContent));

    AudioPart a (true), b (true), c (true), d (true);
    ASSERT_TRUE (a.setFile (kick, true, true));
    ASSERT_TRUE (b.setFile (kick, true, false));
    ASSERT_TRUE (c.setFile (snare, true, true));
    ASSERT_TRUE (d.setFile (sameContent, true, true));

    EXPECT_EQ (a.getPart(), b.getPart());
    EXPECT_EQ (a.getPart()->getNumClients(), 2);
    EXPECT_NE (a.getPart(), c.getPart());
    EXPECT_NE (a.getPart(), d.getPart()); // identical content elsewhere is another file
    EXPECT_EQ (digestOf (a), digestOf (d));
    EXPECT_EQ (digestOf (a).length(), 32);
    EXPECT_EQ (a.getManager()->getNumResources(), 3);

    // The same path in other letters is another file on Linux.
    const auto upper = temp.file ("KICK.wav");
    ASSERT_TRUE (writeAudioFile (upper, makeSignal (1, 100)));
    ASSERT_TRUE (b.setFile (upper, true, true));
    EXPECT_NE (b.getPart(), a.getPart());
}

TEST_F (AudioDataTest, MissingFileQueuesOneRequestAndKeepsThePart)
{
    const auto file = writeFixture ("kick.wav", makeSignal (1, 1000));
    AudioPart client (true);
    ASSERT_TRUE (client.setFile (file, true, true));
    auto* part = client.getPart();
    const auto md5 = digestOf (client);

    const auto missing = temp.file ("gone/kick.wav");
    EXPECT_TRUE (client.setFile (missing, true, true));
    EXPECT_EQ (requestsFor (&client), 1);
    EXPECT_EQ (client.getPart(), part);
    EXPECT_EQ (client.getMd5(), md5);
    EXPECT_EQ (client.getPath(), missing);

    EXPECT_TRUE (client.setFile (missing, true, true)); // the same path again: nothing new
    EXPECT_EQ (requestsFor (&client), 1);

    // The search hands back a file: the request is done with.
    EXPECT_TRUE (client.canReceive (file));
    client.receive (file);
    EXPECT_EQ (client.getPath(), file);
    EXPECT_EQ (requestsFor (&client), 0);

    // A client that goes away takes its requests with it.
    {
        AudioPart leaving (true);
        leaving.setFile (missing, false, false);
        EXPECT_EQ (requestsFor (&leaving), 1);
    }
    EXPECT_EQ (WisedFileList::getInstance()->getNumRequests(), 0);
}

TEST_F (AudioDataTest, BadFilesFailClearlyAndLeaveTheSampleAlone)
{
    const auto good = writeFixture ("good.wav", makeSignal (2, 1000));

    const auto corrupt = temp.file ("corrupt.wav");
    juce::MemoryBlock garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append ("\x13\x37", 2);
    corrupt.replaceWithData (garbage.getData(), garbage.getSize());
    const auto empty = temp.file ("empty.wav");
    empty.create();
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (fifo));
    const auto folder = temp.file ("folder.wav");
    folder.createDirectory();

    // Each: the path, and whether a search may offer it (only the name's extension is
    // looked at for regular files; what isn't a regular file is never offered).
    const std::pair<juce::File, bool> bad[] = {
        { corrupt, true }, { empty, true }, { fifo, false }, { folder, false }, { juce::File ("/dev/zero"), false },
    };

    AudioPart client (true);
    Listener listener;
    client.addListener (&listener);
    ASSERT_TRUE (client.setFile (good, true, true));
    auto* part = client.getPart();
    const auto md5 = digestOf (client);
    listener.changes.clear();

    for (const auto& [file, offerable] : bad)
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        EXPECT_FALSE (client.setFile (file, true, true));
        EXPECT_EQ (client.getPart(), part);
        EXPECT_EQ (client.getPath(), good);
        EXPECT_EQ (client.getMd5(), md5);
        EXPECT_EQ (client.canReceive (file), offerable);
        EXPECT_EQ (requestsFor (&client), 0);

        // Restoring such a path from a state neither hangs nor names the file.
        AudioPart restored (true);
        juce::XmlElement element ("audiodataclient");
        element.setAttribute ("path", file.getFullPathName());
        restored.AudioDataClient::readXml (element);
        restored.request (true);
        EXPECT_EQ (restored.getPart(), nullptr);
    }
    EXPECT_TRUE (listener.changes.isEmpty());

    // A truncated file decodes as far as it goes.
    const auto truncated = temp.file ("truncated.wav");
    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    AudioPart other (true);
    if (other.setFile (truncated, true, true))
    {
        EXPECT_TRUE (waitForOverview (*other.getPart()->getOverview()));
    }
}

TEST_F (AudioDataTest, DigestsArriveLaterAndOnlyForTheFileStillNamed)
{
    const auto first = writeFixture ("first.wav", makeSignal (2, 200000));
    const auto second = writeFixture ("second.wav", makeSignal (1, 3000));
    const auto expected = juce::MD5 (second).toHexString();

    // Each file replaces the previous one before its digest can be ready: only the last counts.
    AudioPart client (true);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE (client.setFile (first, true, false));
        ASSERT_TRUE (client.setFile (second, true, false));
    }
    EXPECT_EQ (digestOf (client), expected);
    // Digests are made one after another on one thread: once a digest asked for now is ready,
    // every earlier one has ended, and none of them may have replaced the client's.
    AudioPart later (true);
    ASSERT_TRUE (later.setFile (first, true, false));
    EXPECT_EQ (digestOf (later), juce::MD5 (first).toHexString());
    EXPECT_EQ (client.getMd5(), expected);
    EXPECT_EQ (client.createXml()->getChildByName ("audiodataclient")->getStringAttribute ("md5"), expected);

    // A state saved before its digest was ready names the file without one; such a state
    // accepts any candidate of a known format.
    juce::XmlElement loop ("audioloop");
    auto* element = loop.createNewChildElement ("audiodataclient");
    element->setAttribute ("path", temp.file ("gone.wav").getFullPathName());
    element->setAttribute ("md5", "");
    AudioPart restored (true);
    restored.readXml (loop);
    EXPECT_TRUE (restored.canReceive (second));
}

TEST_F (AudioDataTest, ClientXmlRoundTrips)
{
    const auto file = writeFixture ("loop.aiff", makeSignal (2, 1200));
    AudioPart saved (true);
    ASSERT_TRUE (saved.setFile (file, true, true));
    digestOf (saved);

    auto xml = saved.createXml();
    EXPECT_EQ (xml->getTagName(), "audioloop");
    auto* element = xml->getChildByName ("audiodataclient");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("path"), file.getFullPathName());
    const auto md5 = element->getStringAttribute ("md5");
    EXPECT_EQ (md5.length(), 32);
    EXPECT_TRUE (md5.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (element->getStringAttribute ("size"), juce::String (file.getSize()));
    EXPECT_FALSE (element->hasAttribute ("uid"));
    EXPECT_EQ (element->getNumAttributes(), 3);

    // Reading takes path, digest and size from the element, even a digest that doesn't match.
    element->setAttribute ("md5", "00000000000000000000000000000000");
    AudioPart restored (true);
    restored.readXml (*xml);
    EXPECT_EQ (restored.getPath(), file);
    EXPECT_EQ (restored.getMd5(), "00000000000000000000000000000000");
    EXPECT_EQ (restored.getContentSize(), file.getSize());
    EXPECT_TRUE (restored.isMd5Known());
    EXPECT_EQ (restored.getPart(), nullptr); // reading never requests
    // A candidate is asked for the digest now; the search compares it.
    EXPECT_TRUE (restored.canReceive (file));
    EXPECT_EQ (compareContent (file, restored.getWantedContent()), ContentMatch::otherContent);

    // A size that is no size is not taken: only the digest is compared then.
    for (const auto* size : { "-1", "12x", "", "99999999999999999999" })
    {
        element->setAttribute ("size", size);
        AudioPart odd (true);
        odd.readXml (*xml);
        EXPECT_EQ (odd.getContentSize(), -1) << size;
    }

    restored.request (true);
    EXPECT_EQ (restored.getPart(), saved.getPart());

    // Only a uid: the uid is taken and the path stays.
    const juce::Uuid id;
    juce::XmlElement byUid ("audiodataclient");
    byUid.setAttribute ("uid", id.toString());
    restored.AudioDataClient::readXml (byUid);
    EXPECT_EQ (restored.getUid(), id);
    EXPECT_EQ (restored.getPath(), file);
    auto again = restored.AudioDataClient::createXml();
    EXPECT_EQ (again->getStringAttribute ("uid"), id.toString());

    // The XmlAble path: an element with type and id whose child holds the rest.
    juce::XmlElement parent ("parent");
    saved.addToXml (&parent, 0);
    ASSERT_EQ (parent.getNumChildElements(), 1);
    auto* own = parent.getChildElement (0);
    EXPECT_EQ (own->getStringAttribute ("type"), "audiodataclient");
    own->addChildElement (saved.AudioDataClient::createXml().release());
    own->setTagName ("audiodataclientaudiodataclient");
    AudioDataClient plain (true);
    plain.restoreFromParent (&parent, 0, nullptr);
    EXPECT_EQ (plain.getPath(), file);
}

// A state's digest is checked against its file once the part is requested: the digest of what
// the client plays takes its place, and one line says so where the state's differs (the file was
// edited since). One that matches, or none (a state saved before its digest was ready), says
// nothing; one that matches leaves the state as it was but for a size that is not the file's.
TEST_F (AudioDataTest, AStatesDigestGivesWayToTheDigestOfTheFilePlayed)
{
    const auto file = writeFixture ("take.wav", makeSignal (2, 3000));
    const auto other = writeFixture ("other.wav", makeSignal (1, 100));
    const auto content = contentOfRegularFile (file);
    const struct
    {
        const char* what;
        juce::String md5;
        juce::String size;
        bool said;
        juce::int64 sizeAfter;
    } cases[] = {
        { "the file's own digest, no size", content.md5, {}, false, -1 },
        { "the file's own digest, another size", content.md5, "12", false, content.size },
        { "another content's digest", "0123456789abcdef0123456789abcdef", {}, true, content.size },
        { "no digest", {}, {}, false, content.size },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LogCatcher log;
        juce::XmlElement loop ("audioloop");
        auto* element = loop.createNewChildElement ("audiodataclient");
        element->setAttribute ("path", file.getFullPathName());
        element->setAttribute ("md5", c.md5);
        if (c.size.isNotEmpty())
            element->setAttribute ("size", c.size);
        AudioPart restored (true);
        restored.readXml (loop);
        EXPECT_EQ (restored.getMd5(), c.md5);
        restored.request (true);
        ASSERT_NE (restored.getPart(), nullptr);

        // Digests are taken one after another: once one asked for later is ready, so is this one.
        AudioPart later (true);
        ASSERT_TRUE (later.setFile (other, true, false));
        EXPECT_FALSE (digestOf (later).isEmpty());
        EXPECT_EQ (restored.getMd5(), content.md5);
        EXPECT_EQ (restored.getContentSize(), c.sizeAfter);
        ASSERT_EQ (log.lines.size(), c.said ? 1 : 0) << log.lines.joinIntoString ("\n");
        if (c.said)
        {
            EXPECT_TRUE (log.lines[0].contains ("Quelix: " + file.getFullPathName() + " has changed since the state naming it was saved"))
                << log.lines[0];
        }
    }
}

TEST_F (AudioDataTest, CanReceiveByExtensionUntilADigestIsKnown)
{
    const auto wav = writeFixture ("a.wav", makeSignal (1, 500));
    const auto text = temp.file ("notes.txt");
    text.replaceWithText ("hello");

    AudioDataClient client (true);
    EXPECT_TRUE (client.canReceive (wav));
    EXPECT_FALSE (client.canReceive (text));

    struct Refusing : public AudioDataClient
    {
        using AudioDataClient::AudioDataClient;
        bool acceptResource (AudioDataPart*) override { return false; }
    } refusing (true);
    EXPECT_FALSE (refusing.setFile (wav, true, true));
    EXPECT_EQ (refusing.getPart(), nullptr);
}

TEST_F (AudioDataTest, LoadSampleIsUndoableAndCommitsOnlyOnSuccess)
{
    const auto first = writeFixture ("first.wav", makeSignal (1, 800));
    const auto second = writeFixture ("second.flac", makeSignal (2, 900));
    const auto broken = temp.file ("broken.wav");
    broken.replaceWithText ("not audio at all");

    juce::UndoManager history;
    AudioPart client (true);

    // From nothing: undo detaches instead of searching for an empty name.
    history.beginNewTransaction ("load sample");
    ASSERT_TRUE (history.perform (new LoadFileToSound (first, &client)));
    ASSERT_NE (client.getPart(), nullptr);

    history.beginNewTransaction ("load sample");
    ASSERT_TRUE (history.perform (new LoadFileToSound (second, &client)));
    EXPECT_EQ (client.getPath(), second);
    EXPECT_EQ (client.getPart()->getNumChannels(), 2);

    // An undecodable file: no step, the sample stays.
    history.beginNewTransaction ("load sample");
    EXPECT_FALSE (history.perform (new LoadFileToSound (broken, &client)));
    EXPECT_EQ (client.getPath(), second);

    // The first file's sample, let go of when the second was loaded, is read again.
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getPath(), first);
    ASSERT_NE (client.getPart(), nullptr);
    EXPECT_EQ (client.getPart()->getPath(), first);
    EXPECT_EQ (client.getPart()->getNumChannels(), 1);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getPart(), nullptr);
    EXPECT_EQ (client.getPath(), juce::File());
    EXPECT_EQ (requestsFor (&client), 0);

    ASSERT_TRUE (history.redo());
    EXPECT_EQ (client.getPath(), first);

    // A client that is gone: the action does nothing.
    auto* orphan = new LoadFileToSound (second, nullptr);
    EXPECT_TRUE (orphan->perform());
    delete orphan;
}

// A redo of "load sample" whose file has gone since keeps the history (a failed redo would
// make it drop every step): the file is named and looked for like any missing sample.
TEST_F (AudioDataTest, ARedoWhoseFileHasGoneKeepsTheHistory)
{
    const auto first = writeFixture ("first.wav", makeSignal (1, 800));
    const auto second = writeFixture ("second.wav", makeSignal (1, 900));
    juce::UndoManager history;
    AudioPart client (true);
    for (const auto& file : { first, second })
    {
        history.beginNewTransaction ("load sample");
        ASSERT_TRUE (history.perform (new LoadFileToSound (file, &client)));
    }

    ASSERT_TRUE (history.undo());
    ASSERT_TRUE (second.deleteFile());
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (client.getPath(), second);
    EXPECT_EQ (requestsFor (&client), 1);

    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getPath(), first);
    EXPECT_EQ (requestsFor (&client), 0);
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (client.getPart(), nullptr);
    EXPECT_FALSE (history.canUndo());
}

TEST_F (AudioDataTest, ListenersHearEveryChangeOfPart)
{
    const auto file = writeFixture ("a.wav", makeSignal (1, 500));
    AudioPart client (true);
    Listener listener;
    client.addListener (&listener);

    ASSERT_TRUE (client.setFile (file, true, true));
    ASSERT_EQ (listener.changes.size(), 1);
    EXPECT_EQ (listener.changes[0], client.getPart());
    EXPECT_EQ (client.getRatio(), 1.0);

    client.prepareToPlay (512, 22050.0);
    EXPECT_DOUBLE_EQ (client.getRatio(), 2.0);
    EXPECT_DOUBLE_EQ (client.getSemitones(), 12.0);

    client.releaseResources();
    EXPECT_EQ (client.getPart(), nullptr);
    EXPECT_EQ (listener.changes.getLast(), nullptr);
    EXPECT_EQ (listener.willChange, 2);
    EXPECT_EQ (client.getRatio(), 1.0);
}

TEST_F (AudioDataTest, KeptPartWithoutItsFileStaysKept)
{
    const auto file = writeFixture ("a.wav", makeSignal (1, 500));
    AudioPart client (true);
    ASSERT_TRUE (client.setFile (file, true, true));
    auto* part = client.getPart();
    part->setKept (true);
    file.deleteFile();
    part->setKept (false);
    EXPECT_TRUE (part->isKept());
}

// A host restores states naming two files in turn on a thread of its own, asking for each one's
// part, while the message thread keeps looking at the sample: has its file changed since it was
// read, and what is its name. Nothing else passes between the two threads, so the thread checker
// sees any read of the path that is not ordered with the restore's writes of it. The client ends
// with the last state's file.
TEST_F (AudioDataTest, ARestoreOnAHostsThreadNamesItsFileWhileTheMessageThreadLooksAtIt)
{
    const juce::File files[] = { writeFixture ("first.wav", makeSignal (2, 1200)), writeFixture ("second one.wav", makeSignal (1, 600)) };
    std::vector<std::unique_ptr<juce::XmlElement>> states;
    for (const auto& file : files)
    {
        AudioPart saved (true);
        ASSERT_TRUE (saved.setFile (file, true, true));
        digestOf (saved);
        states.push_back (saved.createXml());
    }

    AudioPart client (true);
    constexpr int numRestores = 400;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < numRestores; ++i)
        {
            client.readXml (*states[(size_t) i % 2]);
            client.request (true);
        }
        done = true;
    });

    juce::StringArray names;
    const auto end = juce::Time::getMillisecondCounter() + 120000;
    while (! done && juce::Time::getMillisecondCounter() < end)
    {
        client.refreshIfChanged (false);
        names.addIfNotAlreadyThere (client.getPathName());
        names.addIfNotAlreadyThere (client.getPath().getFullPathName());
    }
    // Checked once the host's thread is joined: a failure here must not leave it running.
    EXPECT_TRUE (done.load());
    host.join();
    test::pumpPending();

    for (const auto& name : names)
        EXPECT_TRUE (name == files[0].getFullPathName() || name == files[1].getFullPathName() || name.isEmpty()) << name;
    EXPECT_EQ (client.getPath(), files[1]);
    ASSERT_NE (client.getPart(), nullptr);
    EXPECT_EQ (client.getPart()->getPath(), files[1]);
}
} // namespace vesk
