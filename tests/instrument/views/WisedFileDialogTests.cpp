#include "framework/gui/FrubelLook.h"
#include "frame/TemporaryHome.h"
#include "frame/VeskStudioFrame.h"
#include "frame/views/VeskFrameGUI.h"
#include "instrument/Quelix.h"
#include "framework/gui/LayoutSlotProvider.h"
#include "framework/gui/LayoutStore.h"
#include "instrument/AudioFixtures.h"
#include "instrument/files/WisedFileList.h"
#include "instrument/views/WisedFileDialog.h"
#include "tests/instrument/views/ViewTestSupport.h"
#include "tests/support/FailingCalls.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestOutput.h"
#include "tests/support/TextPixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <unistd.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vesk
{
namespace
{
using namespace vesk::testing;

// A client waiting for files: takes every candidate and keeps what it is handed.
struct WaitingClient : FileReciever
{
    void receive (const juce::File& f) override { handed.add (f.getFullPathName()); }
    juce::StringArray handed;
};

// A client that lost a file whose content it knows (its digest and size), as an instrument
// restored from a saved state does.
struct WantingClient : WaitingClient
{
    FileContent getWantedContent() override { return wanted; }
    FileContent wanted;
};

// An editor of 800 x 600 with its own layout store, as the plug-in's editor has: a tool bar two
// rows high, the content area (the slot "product") and a help line. Its parts paint in colours
// the dialog never uses, so that a picture shows whether any of them shows through.
struct Editor : juce::Component, LayoutSlotProvider
{
    struct Part : juce::Component
    {
        explicit Part (juce::Colour c) : colour (c) {}
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour;
    };

    explicit Editor (LayoutStore& store) : LayoutSlotProvider (&store, this)
    {
        for (auto* part : { &toolbar, &content, &helpBar })
            addAndMakeVisible (part);
        setSize (800, 600);
        setVisible (true);
        addSlot (&content, contentSlot);
    }

    void resized() override
    {
        toolbar.setBounds (0, 0, getWidth(), 2 * rowHeight);
        helpBar.setBounds (0, getHeight() - rowHeight, getWidth(), rowHeight);
        content.setBounds (0, toolbar.getBottom(), getWidth(), helpBar.getY() - toolbar.getBottom());
    }

    Part toolbar { juce::Colours::red }, content { juce::Colours::yellow }, helpBar { juce::Colours::lime };
};

struct MissingFileDialog : ::testing::Test
{
    ~MissingFileDialog() override
    {
        editor.reset();
        test::pumpPending();
    }

    WisedFile* request (const juce::String& missingPath, FileReciever* receiver)
    {
        auto* r = new WisedFile (receiver);
        r->setFile (juce::File (missingPath));
        list->addFile (r);
        return r;
    }

    // The dialog the store shows, if it is the list's.
    WisedFileDialog* shownDialog() const { return dynamic_cast<WisedFileDialog*> (store.getModalComponent()); }

    // The row's highlight shows in the corner its rounded file box leaves free.
    static int cornerAlpha (WisedFileComponent& row) { return test::snapshot (row).getPixelAt (0, 0).getAlpha(); }

    static void click (juce::Button& button)
    {
        button.triggerClick();
        test::pumpPending();
    }

    // A candidate of the missing file's name that takes long to read whole, in a folder of its
    // own: a sparse file of 16 GiB, which takes no room on the disk.
    juce::File largeCandidate()
    {
        const auto candidate = temp.file ("samples/kick.wav");
        if (candidate.getParentDirectory().createDirectory() && candidate.create())
            juce::ignoreUnused (::truncate (candidate.getFullPathName().toRawUTF8(), (off_t) largeCandidateSize));
        return candidate;
    }
    static constexpr juce::int64 largeCandidateSize = (juce::int64) 16 << 30;

    TempFolder temp;
    juce::File pathFile = temp.file ("Vesk/path.xml");
    std::unique_ptr<WisedFileList> list = std::make_unique<WisedFileList> (juce::Array<juce::File> { pathFile }, pathFile);
    LayoutStore store;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (store);
    WaitingClient client;
};

TEST_F (MissingFileDialog, ShowsOnceInsideTheEditorAndListsLaterRequestsItself)
{
    list->showSearchDialog (editor.get());
    EXPECT_EQ (store.getModalComponent(), nullptr) << "nothing pending";

    request ("/gone/kick.wav", &client);
    list->showSearchDialog (nullptr);
    EXPECT_EQ (store.getModalComponent(), nullptr) << "no editor";

    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (test::areaIn (*editor, *dialog), editor->content.getBounds().reduced (WisedFileDialog::contentMargin))
        << "the content area less a margin, clear of the tool bar and the help line";

    // A second request while the dialog shows: the same dialog stays and gains a row.
    request ("/gone/snare.wav", &client);
    list->dispatchPendingMessages(); // what the sample view hears, and the dialog too
    list->showSearchDialog (editor.get());
    EXPECT_EQ (shownDialog(), dialog.getComponent());
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (editor->getBackdrop().getNumChildComponents(), 1);

    auto& rows = dialog->getListBox();
    ASSERT_EQ (rows.getModel()->getNumRows(), 2);
    auto* second = dynamic_cast<WisedFileComponent*> (rows.getComponentForRowNumber (1));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getCurrentFile(), juce::File ("/gone/snare.wav"));

    // Rows are kept while they show the same request.
    rows.updateContent();
    EXPECT_EQ (rows.getComponentForRowNumber (1), second);

    // Layout of the 780 x 526 dialog: rows over 60 % of the height, the folders below, three
    // lines about the last search, four buttons along the bottom.
    struct Case
    {
        juce::Component& child;
        juce::Rectangle<int> bounds;
    };
    for (auto c : { Case { rows, { 0, 0, 780, 315 } },
                    Case { dialog->getFolderEditor(), { 0, 315, 780, 139 } },
                    Case { dialog->getSearchNote(), { 0, 454, 780, 54 } },
                    Case { dialog->getSearchButton(), { 0, 508, 195, 18 } },
                    Case { dialog->getSubfoldersButton(), { 195, 508, 195, 18 } },
                    Case { dialog->getOkButton(), { 390, 508, 195, 18 } },
                    Case { dialog->getCancelButton(), { 585, 508, 195, 18 } } })
        EXPECT_EQ (c.child.getBounds(), c.bounds) << c.child.getName();

    // A missing candidate is highlighted.
    EXPECT_GT (cornerAlpha (*second), 40);

    // The dialog follows the content area when the editor is resized.
    editor->setSize (1000, 700);
    EXPECT_EQ (test::areaIn (*editor, *dialog), editor->content.getBounds().reduced (WisedFileDialog::contentMargin));
}

TEST_F (MissingFileDialog, IsOpaqueInTheLooksColours)
{
    const FrubelLook::Ptr look (getSharedLookAndFeel());
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    juce::FileSearchPath folders;
    folders.add (temp.file ("samples"));
    dialog->getFolderEditor().setPath (folders);
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->getBackdrop().getAlpha() == 1.0f; }));

    // Where the dialog lies, the editor shows the dialog and nothing of its parts beneath.
    const auto area = test::areaIn (*editor, *dialog);
    const auto inEditor = editor->createComponentSnapshot (area);
    const auto alone = test::snapshot (*dialog);
    test::writePng (inEditor, "missing-file-dialog");
    EXPECT_EQ (test::countDifferences (inEditor.convertedToFormat (juce::Image::ARGB), alone), 0);
    EXPECT_EQ (alone.getPixelAt (area.getWidth() / 2, area.getHeight() / 2), colourBaseDark) << "under the empty rows";

    // The folder list is dark too, its folder in white.
    auto& folderEditor = dialog->getFolderEditor();
    const auto folderArea = test::areaIn (*dialog, folderEditor);
    const auto folderRow = test::readText (alone, folderArea.withHeight (22).reduced (3));
    EXPECT_LT (test::contrastRatio (folderRow.background, colourBaseDark), 1.1);
    EXPECT_GE (folderRow.contrast, 4.5);

    // The backdrop still dims the editor beside the dialog.
    const auto beside = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (5, editor->content.getY() + 5);
    EXPECT_LT (beside.getBrightness(), 0.5f) << "dimmed yellow";
}

// The plug-in's own editor, open while a state naming a missing sample is restored (twice: as a
// session is reopened and as a preset is loaded later), and then one without a sample.
TEST (MissingFileDialogInTheEditor, LiesInTheContentAreaTheSameWayEachTimeAndHidesWhatIsBeneath)
{
    TemporaryHome home;
    WisedFileList::deleteInstance();

    // Two states, each naming a sample that is gone by the time they are restored.
    juce::MemoryBlock states[2];
    for (int i = 0; i < 2; ++i)
    {
        const auto sample = home.getFolder().getChildFile ("gone" + juce::String (i) + ".wav");
        ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 4410)));
        std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
        auto* frame = dynamic_cast<VeskStudioFrame*> (source.get());
        dynamic_cast<Quelix*> (frame->getProduct())->getModule().getScratcher().loadFile (sample);
        source->getStateInformation (states[i]);
        source.reset();
        ASSERT_TRUE (sample.deleteFile());
    }

    VeskFrameGUI::setOpenGLEnabled (false);
    std::unique_ptr<juce::AudioProcessor> instance (createPluginFilter());
    auto* store = dynamic_cast<LayoutStore*> (instance.get());
    ASSERT_NE (store, nullptr);
    std::unique_ptr<VeskFrameGUI> editor (dynamic_cast<VeskFrameGUI*> (instance->createEditor()));
    ASSERT_NE (editor, nullptr);
    juce::Component hostWindow;
    hostWindow.setSize (editor->getWidth(), editor->getHeight());
    hostWindow.addAndMakeVisible (*editor);
    ASSERT_NE (editor->getToolbar(), nullptr);
    ASSERT_NE (editor->getContentView(), nullptr);
    ASSERT_NE (editor->getHelpBar(), nullptr);

    juce::Array<juce::Rectangle<int>> placements;
    for (int opening = 0; opening < 2; ++opening)
    {
        instance->setStateInformation (states[opening].getData(), (int) states[opening].getSize());
        WisedFileList::getInstance()->dispatchPendingMessages(); // what the sample view hears
        juce::Component::SafePointer<WisedFileDialog> dialog (dynamic_cast<WisedFileDialog*> (store->getModalComponent()));
        ASSERT_NE (dialog, nullptr) << "opening " << opening;
        ASSERT_TRUE (test::pumpUntil ([&] { return editor->getBackdrop().getAlpha() == 1.0f; }));

        const auto area = test::areaIn (*editor, *dialog);
        placements.add (area);
        EXPECT_EQ (area, editor->getContentView()->getBounds().reduced (WisedFileDialog::contentMargin));
        EXPECT_FALSE (area.intersects (editor->getToolbar()->getBounds()));
        EXPECT_FALSE (area.intersects (editor->getHelpBar()->getBounds()));

        // Nothing of the sample view, its marker or the "time" slider shows through (glyph edges
        // drawn at another origin may round one step apart).
        const auto whole = editor->createComponentSnapshot (editor->getLocalBounds());
        if (opening == 0)
            test::writePng (whole, "missing-file-dialog-in-editor");
        EXPECT_EQ (test::countDifferences (whole.getClippedImage (area).createCopy().convertedToFormat (juce::Image::ARGB),
                                           test::snapshot (*dialog), 2),
                   0);

        dialog->getCancelButton().triggerClick();
        ASSERT_TRUE (test::pumpUntil ([&] { return dialog == nullptr; }));
    }
    EXPECT_EQ (placements[0], placements[1]);

    // A state without a sample leaves nothing missing: the dialog goes by itself.
    juce::MemoryBlock withoutSample;
    {
        std::unique_ptr<juce::AudioProcessor> plain (createPluginFilter());
        plain->getStateInformation (withoutSample);
    }
    instance->setStateInformation (states[0].getData(), (int) states[0].getSize());
    WisedFileList::getInstance()->dispatchPendingMessages();
    juce::Component::SafePointer<WisedFileDialog> dialog (dynamic_cast<WisedFileDialog*> (store->getModalComponent()));
    ASSERT_NE (dialog, nullptr);
    instance->setStateInformation (withoutSample.getData(), (int) withoutSample.getSize());
    ASSERT_TRUE (test::pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (store->getModalComponent(), nullptr);

    editor.reset();
    instance.reset();
    VeskFrameGUI::setOpenGLEnabled (true);
    WisedFileList::deleteInstance();
}

// Two instances whose editors show the dialog, each restored by three host threads at once with
// states naming present samples and missing ones in turn, as a host that takes no lock around a
// restore does: each restore files or drops the instance's request while the message thread reads
// the list for the dialogs (their rows and their note) over and over.
// What it guards: that no read of the list meets a request another thread has taken out and
// deleted, or an index past the list's end (a crash, or a report under the sanitizers), and that
// the dialogs end showing the list as it is. It does not tell a reader that works from one copy
// of the list from one that takes the count and then each index, checking each for null: that
// reader passes too, though the list may change between the count and an index, so that a dialog
// shows one request twice or misses one for a moment. The one copy taken under the list's lock
// is the rule the dialog's code keeps for that.
TEST (MissingFileDialogInTheEditor, ReadsTheListWhileInstancesAreRestoredOnManyThreads)
{
    TemporaryHome home;
    WisedFileList::deleteInstance();
    VeskFrameGUI::setOpenGLEnabled (false);

    // States naming two samples that are there and two that are gone.
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 4; ++i)
    {
        const auto sample = home.getFolder().getChildFile ("sample" + juce::String (i) + ".wav");
        ASSERT_TRUE (writeAudioFile (sample, makeSignal (2, 4410 + i)));
        std::unique_ptr<juce::AudioProcessor> source (createPluginFilter());
        dynamic_cast<Quelix*> (dynamic_cast<VeskStudioFrame*> (source.get())->getProduct())->getModule().getScratcher().loadFile (sample);
        states.emplace_back();
        source->getStateInformation (states.back());
        if (i >= 2)
        {
            ASSERT_TRUE (sample.deleteFile());
        }
    }
    const auto& missing = states[2];

    struct Shown
    {
        std::unique_ptr<juce::AudioProcessor> instance { createPluginFilter() };
        std::unique_ptr<juce::AudioProcessorEditor> editor { instance->createEditor() };
        juce::Component window;
        LayoutStore* store = dynamic_cast<LayoutStore*> (instance.get());
        WisedFileDialog* dialog() const { return dynamic_cast<WisedFileDialog*> (store->getModalComponent()); }
    };
    std::vector<std::unique_ptr<Shown>> shown;
    for (int i = 0; i < 2; ++i)
    {
        auto& s = *shown.emplace_back (std::make_unique<Shown>());
        ASSERT_NE (s.store, nullptr);
        s.window.setSize (s.editor->getWidth(), s.editor->getHeight());
        s.window.addAndMakeVisible (*s.editor);
        s.instance->setStateInformation (missing.getData(), (int) missing.getSize());
    }
    ASSERT_TRUE (test::pumpUntil ([&] { return shown[0]->dialog() != nullptr && shown[1]->dialog() != nullptr; }));

    // A request that stays meanwhile (another instance's), so that the dialogs stay open.
    auto* staying = new WisedFile (nullptr);
    staying->setFile (home.getFolder().getChildFile ("elsewhere.wav"));
    WisedFileList::getInstance()->addFile (staying);

    // Each host thread makes its next restore once the message thread has read the list again,
    // so that the restores go on for as long as the reading (and the messages they send do not
    // pile up faster than the message thread takes them).
    constexpr int threadsPerInstance = 3, restoresPerThread = 400;
    std::atomic<int> running { 0 }, reads { 0 };
    std::vector<std::thread> hosts;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int t = 0; t < threadsPerInstance; ++t)
        {
            ++running;
            hosts.emplace_back ([&, i, t] {
                for (int k = 0; k < restoresPerThread; ++k)
                {
                    while (reads < k)
                        std::this_thread::yield();
                    const auto& state = states[(size_t) (t + k) % states.size()];
                    shown[i]->instance->setStateInformation (state.getData(), (int) state.getSize());
                }
                --running;
            });
        }

    while (running > 0)
    {
        for (int n = 0; n < 50 && juce::dispatchNextMessageOnSystemQueue (true); ++n) {}
        for (auto& s : shown)
            if (auto* dialog = s->dialog())
            {
                // The note, read far more often than a change message would.
                for (int n = 0; n < 100; ++n)
                    dialog->describeState();
                dialog->getListBox().updateContent();
            }
        ++reads;
    }
    for (auto& host : hosts)
        host.join();

    // Both missing again: each dialog lists the staying request and one for each instance.
    for (auto& s : shown)
        s->instance->setStateInformation (missing.getData(), (int) missing.getSize());
    test::pumpPending();
    for (auto& s : shown)
    {
        auto* dialog = s->dialog();
        ASSERT_NE (dialog, nullptr);
        dialog->getListBox().updateContent();
        ASSERT_EQ (dialog->getListBox().getModel()->getNumRows(), 3);
        for (int row = 0; row < 3; ++row)
        {
            auto* shownRow = dynamic_cast<WisedFileComponent*> (dialog->getListBox().getComponentForRowNumber (row));
            ASSERT_NE (shownRow, nullptr) << row;
            EXPECT_EQ (shownRow->getCurrentFile(), home.getFolder().getChildFile (row == 0 ? "elsewhere.wav" : "sample2.wav")) << row;
        }
    }

    WisedFileList::getInstance()->dropAll();
    test::pumpPending();
    for (auto& s : shown)
        s->editor.reset();
    shown.clear();
    VeskFrameGUI::setOpenGLEnabled (true);
    WisedFileList::deleteInstance();
}

TEST (MissingFileSearchNote, SaysWhatTheLastSearchDid)
{
    struct Case
    {
        WisedFileList::SearchResult result;
        const char* text;
    };
    for (auto c : { Case { { 2, 3, true }, "found 2 of 3 missing files" },
                    Case { { 0, 3, true }, "nothing found" },
                    Case { { 1, 3, false }, "the search stopped at its limits, found 1 of 3 missing files" },
                    Case { { 0, 1, false }, "the search stopped at its limits, found 0 of 1 missing files" } })
        EXPECT_EQ (WisedFileDialog::describe (c.result), c.text);
}

TEST_F (MissingFileDialog, SearchThenOkHandsTheFilesOverAndCloses)
{
    const auto found = temp.file ("samples/drums/kick.wav");
    ASSERT_TRUE (found.create());
    request ("/gone/kick.wav", &client);
    request ("/gone/nowhere.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);

    // The file lies one folder down: found only with "include subfolders".
    juce::FileSearchPath folders;
    folders.add (temp.file ("samples"));
    dialog->getFolderEditor().setPath (folders);
    EXPECT_EQ (dialog->getSearchNote().getText(), "") << "no search yet";
    click (dialog->getSearchButton());
    EXPECT_EQ (list->getRequests()[0]->getFile(), juce::File ("/gone/kick.wav"));
    EXPECT_EQ (dialog->getSearchNote().getText(), "nothing found");

    click (dialog->getSubfoldersButton());
    EXPECT_TRUE (dialog->getSubfoldersButton().getToggleState());
    click (dialog->getSearchButton());
    ASSERT_EQ (list->getRequests()[0]->getFile(), found);
    EXPECT_EQ (dialog->getSearchNote().getText(), "found 1 of 2 missing files");

    // The row follows its request and loses its highlight.
    auto* row = dynamic_cast<WisedFileComponent*> (dialog->getListBox().getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getCurrentFile(), found);
    EXPECT_LT (cornerAlpha (*row), 20);

    click (dialog->getOkButton());
    EXPECT_EQ (client.handed, juce::StringArray (juce::String ("/gone/nowhere.wav"), found.getFullPathName())) << "last first";
    EXPECT_EQ (list->getNumRequests(), 0);
    EXPECT_EQ (dialog, nullptr) << "closed and deleted";
    EXPECT_EQ (store.getModalComponent(), nullptr);
    EXPECT_EQ (list->getSearchFolders().toString(), folders.toString()) << "the folders edited in the dialog";

    // A later missing file opens a new dialog.
    request ("/gone/hat.wav", &client);
    list->showSearchDialog (editor.get());
    EXPECT_NE (shownDialog(), nullptr);
}

TEST_F (MissingFileDialog, CancelDropsTheRequestsWithoutHandingAnything)
{
    request ("/gone/kick.wav", &client);
    request ("/gone/snare.wav", nullptr);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getListBox().getComponentForRowNumber (1), nullptr);

    click (dialog->getCancelButton());
    EXPECT_TRUE (client.handed.isEmpty());
    EXPECT_EQ (list->getNumRequests(), 0);
    EXPECT_EQ (dialog, nullptr);
}

// A file dropped on a row and folders dropped on the search folders become files inside JUCE;
// a path longer than any path to a file can be is left out, in one line for each drop.
TEST_F (MissingFileDialog, DroppedPathsLongerThanAnyFileCanHaveAreLeftOutInOneLine)
{
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    auto* row = dynamic_cast<WisedFileComponent*> (dialog->getListBox().getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);

    // Taken apart by JUCE's File, it would be the folder "/tmp".
    const auto tooLong = "/tmp/" + juce::String::repeatedString ("./", 3000);
    LogCatcher log;
    row->filesDropped (juce::StringArray (tooLong), 0, 0);
    dialog->getFolderEditor().filesDropped (juce::StringArray (tooLong, temp.dir.getFullPathName()), 0, 0);

    EXPECT_EQ (row->getCurrentFileText(), "/gone/kick.wav");
    EXPECT_EQ (dialog->getFolderEditor().getPath().toString(), temp.dir.getFullPathName());
    const auto why = " was ignored: it is 6005 bytes, and no path to a file is longer than 4095 bytes.";
    EXPECT_EQ (log.lines, juce::StringArray ("Quelix: a dropped file" + juce::String (why),
                                             "Quelix: a dropped folder" + juce::String (why)));
}

TEST_F (MissingFileDialog, ADialogWhoseListIsGoneOnlyCloses)
{
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);

    list.reset();
    dialog->getListBox().updateContent();
    EXPECT_EQ (dialog->getListBox().getComponentForRowNumber (0), nullptr) << "no rows without the list";
    click (dialog->getSearchButton());
    ASSERT_NE (dialog, nullptr);
    click (dialog->getOkButton());
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (client.handed.isEmpty());
}
// A candidate of the missing file's name and size is read whole to compare it: for a large file
// that takes long, and the editor goes on answering meanwhile; "cancel", or closing the editor,
// stops the reading. The file is sparse: it takes no room on the disk.
TEST_F (MissingFileDialog, ALargeCandidateIsReadWhileTheEditorAnswersAndCancelOrClosingStopsIt)
{
    const auto candidate = largeCandidate();
    const auto size = largeCandidateSize;
    ASSERT_EQ (candidate.getSize(), size);
    const auto folders = foldersOf ({ candidate.getParentDirectory() });

    struct Case
    {
        const char* what;
        std::function<void (WisedFileDialog&)> stop;
    };
    const Case cases[] = {
        { "cancel", [] (WisedFileDialog& d) { d.getCancelButton().triggerClick(); } },
        { "closing the editor", [this] (WisedFileDialog&) { editor.reset(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (editor == nullptr)
            editor = std::make_unique<Editor> (store);

        WantingClient wanting;
        wanting.wanted = { "0123456789abcdef0123456789abcdef", size };
        request ("/gone/kick.wav", &wanting);
        list->showSearchDialog (editor.get());
        juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
        ASSERT_NE (dialog, nullptr);
        dialog->getFolderEditor().setPath (folders);

        click (dialog->getSearchButton());
        ASSERT_TRUE (list->isReadingCandidates()) << "the click came back before the candidate was read";
        EXPECT_TRUE (dialog->getSearchNote().getText().contains ("reading \"" + candidate.getFullPathName() + "\""))
            << dialog->getSearchNote().getText();

        // Another click is answered while the candidate is read.
        const auto clicked = juce::Time::getMillisecondCounterHiRes();
        dialog->getSubfoldersButton().triggerClick();
        ASSERT_TRUE (test::pumpUntil ([&] { return dialog->getSubfoldersButton().getToggleState(); }, 5000));
        RecordProperty (std::string ("click answered after ms, ") + c.what, juce::String (juce::Time::getMillisecondCounterHiRes() - clicked, 1).toStdString());
        EXPECT_TRUE (list->isReadingCandidates());

        const auto stopped = juce::Time::getMillisecondCounterHiRes();
        c.stop (*dialog);
        ASSERT_TRUE (test::pumpUntil ([&] { return ! list->isReadingCandidates(); }, 5000));
        RecordProperty (std::string ("reading stopped after ms, ") + c.what, juce::String (juce::Time::getMillisecondCounterHiRes() - stopped, 1).toStdString());
        EXPECT_TRUE (wanting.handed.isEmpty());
        list->dropAll();
        test::pumpPending();
    }
}

// With two editors open, both show the dialog. A candidate a person set reading in one goes on
// being read when the other editor closes, and stops once no dialog is left.
TEST_F (MissingFileDialog, ACandidateIsReadUntilTheLastDialogLeaves)
{
    const auto candidate = largeCandidate();
    ASSERT_EQ (candidate.getSize(), largeCandidateSize);
    WantingClient wanting;
    wanting.wanted = { "0123456789abcdef0123456789abcdef", largeCandidateSize };
    request ("/gone/kick.wav", &wanting);

    LayoutStore otherStore;
    auto other = std::make_unique<Editor> (otherStore);
    list->showSearchDialog (editor.get());
    list->showSearchDialog (other.get());
    juce::Component::SafePointer<WisedFileDialog> searching (dynamic_cast<WisedFileDialog*> (otherStore.getModalComponent()));
    ASSERT_NE (shownDialog(), nullptr);
    ASSERT_NE (searching, nullptr);

    searching->getFolderEditor().setPath (foldersOf ({ candidate.getParentDirectory() }));
    click (searching->getSearchButton());
    ASSERT_TRUE (list->isChecking());

    editor.reset();
    test::pumpPending();
    EXPECT_TRUE (list->isChecking()) << "the other editor closed";
    EXPECT_TRUE (searching->getSearchNote().getText().contains ("reading \"" + candidate.getFullPathName() + "\""))
        << searching->getSearchNote().getText();

    other.reset();
    EXPECT_TRUE (test::pumpUntil ([&] { return ! list->isChecking() && ! list->isReadingCandidates(); }));
    EXPECT_TRUE (wanting.handed.isEmpty());
    list->dropAll();
}

// With two editors open, both show the dialog. Folders a person adds in either are the list's at
// once, both dialogs show them, and "path.xml" holds them while the list lives on; the dialogs
// closing, one after the other, lose none of them.
TEST_F (MissingFileDialog, FoldersAddedInEitherOfTwoDialogsAreKeptAndShownInBoth)
{
    request ("/gone/kick.wav", &client);
    LayoutStore otherStore;
    auto other = std::make_unique<Editor> (otherStore);
    list->showSearchDialog (editor.get());
    list->showSearchDialog (other.get());
    juce::Component::SafePointer<WisedFileDialog> dialogs[] = { shownDialog(), dynamic_cast<WisedFileDialog*> (otherStore.getModalComponent()) };
    ASSERT_NE (dialogs[0], nullptr);
    ASSERT_NE (dialogs[1], nullptr);

    // A folder dropped on each dialog's folder list.
    const juce::File added[] = { temp.file ("samples"), temp.file ("more samples") };
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (added[i].createDirectory());
        dialogs[i]->getFolderEditor().filesDropped (juce::StringArray (added[i].getFullPathName()), 0, 0);
        test::pumpPending();
    }

    // A folder dropped on the top row goes before it.
    const auto both = foldersOf ({ added[1], added[0] }).toString();
    EXPECT_EQ (list->getSearchFolders().toString(), both);
    EXPECT_EQ (foldersWrittenIn (pathFile), both);
    for (auto& dialog : dialogs)
        EXPECT_EQ (dialog->getFolderEditor().getPath().toString(), both);

    // "cancel" in one closes both.
    click (dialogs[1]->getCancelButton());
    ASSERT_TRUE (test::pumpUntil ([&] { return dialogs[0] == nullptr && dialogs[1] == nullptr; }));
    EXPECT_EQ (list->getSearchFolders().toString(), both);
    EXPECT_EQ (foldersWrittenIn (pathFile), both);
}

// A folder added while the disk is full (every write fails with ENOSPC) is said in the note until
// the folders are saved.
TEST_F (MissingFileDialog, FoldersThatCannotBeSavedAreSaidInTheNote)
{
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);
    const juce::File added[] = { temp.file ("samples"), temp.file ("more samples") };
    for (const auto& folder : added)
        ASSERT_TRUE (folder.createDirectory());

    {
        FailingCalls disk (pathFile.getParentDirectory());
        disk.failWrites (ENOSPC);
        LogCatcher log;
        dialog->getFolderEditor().filesDropped (juce::StringArray (added[0].getFullPathName()), 0, 0);
        test::pumpPending();
        EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    }
    EXPECT_EQ (dialog->getSearchNote().getText(), "the search folders could not be saved to \"" + pathFile.getFullPathName()
                                                       + "\": the new file could not be written (No space left on device); "
                                                         "they are saved again at the next change");
    EXPECT_EQ (dialog->getFolderEditor().getPath().toString(), added[0].getFullPathName());

    dialog->getFolderEditor().filesDropped (juce::StringArray (added[1].getFullPathName()), 0, 0);
    test::pumpPending();
    EXPECT_EQ (dialog->getSearchNote().getText(), "");
    EXPECT_EQ (foldersWrittenIn (pathFile), foldersOf ({ added[1], added[0] }).toString());
}

// Another size is told at once, and a typed path the request does not take is not shown as if it
// were: the row shows the request's file again and the note says why.
TEST_F (MissingFileDialog, ACandidateThatIsNotTheSameFileIsToldAndARefusedTypedPathIsNotKept)
{
    const auto found = temp.file ("samples/kick.wav");
    ASSERT_TRUE (found.getParentDirectory().createDirectory());
    ASSERT_TRUE (found.replaceWithText ("not the sample"));
    WantingClient wanting;
    wanting.wanted = { "0123456789abcdef0123456789abcdef", 1000 };
    auto* r = request ("/gone/kick.wav", &wanting);
    list->showSearchDialog (editor.get());
    auto* dialog = shownDialog();
    ASSERT_NE (dialog, nullptr);
    juce::FileSearchPath folders;
    folders.add (found.getParentDirectory());
    dialog->getFolderEditor().setPath (folders);

    click (dialog->getSearchButton());
    EXPECT_FALSE (list->isChecking()) << "another size needs no reading";
    const auto why = "\"" + found.getFullPathName() + "\" is not the same file: it holds 14 bytes, the missing one held 1000";
    EXPECT_EQ (dialog->getSearchNote().getText(), "nothing found\n" + juce::String (why));
    EXPECT_EQ (r->getFile(), juce::File ("/gone/kick.wav"));

    auto* row = dynamic_cast<WisedFileComponent*> (dialog->getListBox().getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    struct Typed
    {
        juce::File file;
        juce::String note;
    };
    for (const auto& typed : { Typed { found, why }, Typed { temp.dir, "\"" + temp.dir.getFullPathName() + "\" is not a regular file" } })
    {
        row->setCurrentFile (typed.file, false, juce::sendNotificationSync);
        test::pumpPending();
        EXPECT_EQ (row->getCurrentFile(), juce::File ("/gone/kick.wav")) << typed.file.getFullPathName();
        EXPECT_EQ (r->getNote(), typed.note);
        EXPECT_TRUE (dialog->getSearchNote().getText().endsWith (typed.note));
    }
}

// The dialog goes once nothing is missing any more (an undo, a preset or snapshot without a
// sample drops the requests), but not while a request is replaced by a newer one.
TEST_F (MissingFileDialog, ClosesWhenNothingIsMissing)
{
    request ("/gone/kick.wav", &client);
    list->showSearchDialog (editor.get());
    juce::Component::SafePointer<WisedFileDialog> dialog (shownDialog());
    ASSERT_NE (dialog, nullptr);

    // Replaced: dropped, and a newer request filed at once.
    list->removeRequestsFor (&client);
    request ("/gone/snare.wav", &client);
    test::pumpPending();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getListBox().getModel()->getNumRows(), 1);

    list->removeRequestsFor (&client);
    ASSERT_TRUE (test::pumpUntil ([&] { return dialog == nullptr; }));
    EXPECT_EQ (store.getModalComponent(), nullptr);
}
} // namespace
} // namespace vesk
