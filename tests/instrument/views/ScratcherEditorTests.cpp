#include "framework/gui/AudioFormatManagerEx.h"
#include "framework/gui/FrubelLook.h"
#include "framework/gui/MarduneTreeItemDragAndDropComponent.h"
#include "frame/Translate.h"
#include "instrument/AudioFixtures.h"
#include "instrument/engine/Scratcher.h"
#include "instrument/sample/AudioDataOverviewImage.h"
#include "instrument/sample/AudioDataPart.h"
#include "instrument/views/ScratcherGUI.h"
#include "tests/instrument/views/ViewTestSupport.h"
#include "tests/parameters/views/ViewFixtures.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/LockProbe.h"
#include "tests/support/LogCatcher.h"
#include "tests/support/MenuWindows.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/WantSkips.h"
#include "tests/support/WindowSystem.h"
#include "tests/support/XdndSource.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{
using namespace vesk::testing;

// A WAV decoder which, registered last, the loader chooses for every WAV: its reads on the
// message thread tell a probe first (the overview's own thread reads too, unprobed).
struct ProbingFormat : juce::WavAudioFormat
{
    struct Reader : juce::AudioSubsectionReader
    {
        explicit Reader (juce::AudioFormatReader* wav) : juce::AudioSubsectionReader (wav, 0, wav->lengthInSamples, true) {}

        bool readSamples (int* const* dest, int numChannels, int offset, juce::int64 start, int num) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread() && probe != nullptr)
                probe();
            return juce::AudioSubsectionReader::readSamples (dest, numChannels, offset, start, num);
        }
    };

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        auto* wav = juce::WavAudioFormat::createReaderFor (in, deleteStreamIfOpeningFails);
        return wav != nullptr ? new Reader (wav) : nullptr;
    }

    static void registerOnce()
    {
        static const bool registered = [] {
            AudioFormatManagerEx::getInstance()->registerFormat (new ProbingFormat(), false);
            return true;
        }();
        juce::ignoreUnused (registered);
    }

    static inline std::function<void()> probe;
};

// An engine with a sample of the given length, shown in an editor stand-in.
struct EditorWithSample : ::testing::Test
{
    EditorWithSample() { registerFrameFormats(); }

    juce::File writeSample (const juce::String& name, int frames)
    {
        const auto file = temp.file (name);
        writeAudioFile (file, makeSignal (2, frames), 48000.0);
        return file;
    }

    void loadDirectly (const juce::File& file)
    {
        ASSERT_TRUE (scratcher.getPart().setFile (file, true, false));
        scratcher.getPart().dispatchPendingMessages();
    }

    // The views follow the part through its change messages.
    void deliverPartChanges() { scratcher.getPart().dispatchPendingMessages(); }

    juce::File loadedFile() const { return const_cast<Scratcher&> (scratcher).getPart().getPath(); }

    static juce::StringArray pathsOf (std::initializer_list<juce::File> files)
    {
        juce::StringArray paths;
        for (const auto& f : files)
            paths.add (f.getFullPathName());
        return paths;
    }

    // Loads "first.wav" and shows the sample view in the editor; a text file lies beside it.
    AudioPartGUI& showFirstSample()
    {
        first = writeSample ("first.wav", 4800);
        loadDirectly (first);
        text.replaceWithText ("not audio");

        view = std::make_unique<FrubelLoopGUI> (&scratcher.getPart(), &scratcher.getLoop());
        editor.addAndMakeVisible (*view);
        view->setBounds (editor.getLocalBounds());
        return view->getPartView();
    }

    // The pixels of a picture of the sample view, away from its middle (where the text shown
    // without a sample goes), that are not the background: the waveform's.
    static int waveformPixels (const juce::Image& picture)
    {
        const auto w = picture.getWidth(), h = picture.getHeight();
        return test::countPixelsNotOf (picture, { 0, 0, w / 4, h }, colourBaseDark)
               + test::countPixelsNotOf (picture, { w - w / 4, 0, w / 4, h }, colourBaseDark);
    }

    TempFolder temp;
    juce::File first, text = temp.file ("notes.txt");
    Scratcher scratcher;
    test::EditorStandIn editor;
    std::unique_ptr<FrubelLoopGUI> view;
};

//==============================================================================
TEST_F (EditorWithSample, FitWidthAllowsFivePixelsPerFrameOfTheViewport)
{
    struct Case
    {
        int frames, viewportWidth;
        float fit;
    };
    for (auto c : { Case { 48000, 1000, 240.0f }, Case { 100, 1000, 1.0f }, Case { 48000, 0, 1.0f } })
    {
        Scratcher engine;
        ASSERT_TRUE (engine.getPart().setFile (writeSample ("fit" + juce::String (c.frames) + ".wav", c.frames), true, false));

        juce::Component viewport;
        viewport.setSize (c.viewportWidth, 200);
        FrubelLoopGUI view (&engine.getPart(), &engine.getLoop());
        viewport.addAndMakeVisible (view);
        view.setBounds (0, 0, juce::jmax (1, c.viewportWidth), 200);
        EXPECT_FLOAT_EQ (view.getZoomed().getFitWidth(), c.fit) << c.frames << " frames on " << c.viewportWidth;
        EXPECT_FLOAT_EQ (view.getZoomed().getFitHeight(), 1.0f);
    }

    FrubelLoopGUI noSample (nullptr, nullptr);
    EXPECT_FLOAT_EQ (noSample.computeFitWidth(), 1.0f);
}

TEST_F (EditorWithSample, DropLoadsTheFirstReadableAudioFileAsOneStepThatUndoes)
{
    auto& target = showFirstSample();
    ASSERT_EQ (target.getWaveView().getOverview(), scratcher.getPart().getPart()->getOverview());

    const auto broken = temp.file ("broken.wav");
    broken.replaceWithText ("RIFF but nothing a decoder reads");
    const auto second = writeSample ("second.wav", 9600);
    const auto third = writeSample ("third.wav", 4800);

    auto* payload = MarduneTreeItemDragAndDropComponent::beginNewPayload();
    payload->addFile (text.getFullPathName());
    EXPECT_FALSE (target.isInterestedInDragSource (payload)) << "no audio file in it";
    for (const auto& f : { broken, second, third })
        payload->addFile (f.getFullPathName());
    EXPECT_TRUE (target.isInterestedInDragSource (payload));

    target.itemDropped (10, 10, payload);
    EXPECT_EQ (loadedFile(), second);
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("load sample"));
    EXPECT_TRUE (target.getNote().isEmpty());

    // The waveform follows the part to the new sample, and back on undo.
    deliverPartChanges();
    EXPECT_EQ (target.getWaveView().getOverview(), scratcher.getPart().getPart()->getOverview());
    EXPECT_EQ (scratcher.getPart().getPart()->getPath(), second);

    ASSERT_TRUE (editor.history.undo());
    deliverPartChanges();
    EXPECT_EQ (loadedFile(), first);
    EXPECT_EQ (target.getWaveView().getOverview()->getPart()->getPath(), first);

    // A part left without a sample shows no waveform of the one it had.
    ASSERT_TRUE (scratcher.getPart().setFile ({}, true, false));
    deliverPartChanges();
    EXPECT_EQ (target.getWaveView().getOverview(), nullptr);
}

// The texts the user reads, from the language file, for as long as it lives.
struct LanguageTable
{
    LanguageTable() { Translate::getInstance()->loadLanguageFile (juce::File (QUELIX_SOURCE_DIR).getChildFile ("install/common/language.json")); }
    ~LanguageTable() { Translate::getInstance()->setTable ({}); }
};

// Each drop that is not taken leaves the sample and the history as they were, says why in one
// line of the log, and shows the reason on the view.
TEST_F (EditorWithSample, FilesThatCannotBeLoadedChangeNothingAndSaySo)
{
    const LanguageTable texts;
    auto& target = showFirstSample();

    const auto broken = temp.file ("broken.aiff");
    broken.replaceWithText ("FORM but nothing a decoder reads");
    const auto pipe = temp.file ("pipe.wav");
    ASSERT_TRUE (makeFifo (pipe));
    const auto folder = temp.file ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto silent = temp.file ("silent.wav");
    ASSERT_TRUE (hostile_audio::write (silent, hostile_audio::wav (2, 0, 16)));
    // A name that was not UTF-8, as JUCE hands it over: its bytes replaced.
    const auto notUtf8 = temp.file (juce::String::fromUTF8 ("caf\xef\xbf\xbd.wav"));

    struct Case
    {
        juce::StringArray dropped;
        const char* what;
        const char* said;   // in the log line
        const char* shown;  // in the note on the view
    };
    const Case cases[] = {
        { pathsOf ({ text }), "not audio", "no audio format", "not audio files" },
        { { "/dev/zero" }, "a device", "no audio format", "not audio files" },
        { pathsOf ({ broken }), "unreadable", "named as an AIFF file but holds none", "named as an AIFF file but holds none" },
        { pathsOf ({ temp.file ("gone.wav") }), "missing", "it does not exist", "it does not exist" },
        { pathsOf ({ pipe }), "a FIFO", "named pipe", "named pipe" },
        { pathsOf ({ folder }), "a folder", "a folder, not a file", "a folder, not a file" },
        { pathsOf ({ notUtf8 }), "a name not UTF-8", "not UTF-8", "not UTF-8" },
        { pathsOf ({ silent }), "no sound", "holds no sound", "holds no sound" },
    };

    for (const auto& c : cases)
    {
        LogCatcher log;
        EXPECT_FALSE (target.loadFirstReadable (c.dropped)) << c.what;
        EXPECT_EQ (loadedFile(), first) << c.what;
        EXPECT_FALSE (editor.history.canUndo()) << c.what;
        ASSERT_EQ (log.lines.size(), 1) << c.what << ": " << log.lines.joinIntoString ("\n");
        EXPECT_TRUE (log.lines[0].contains (c.said)) << log.lines[0];
        EXPECT_TRUE (target.getNote().contains (c.shown)) << target.getNote();
    }

    test::paintToPng (editor, "sample-view-after-failed-load", 1);
}

// The note is drawn on the part of the sample view that is on screen, however far the view is
// zoomed and scrolled.
TEST_F (EditorWithSample, TheNoteOfAFailedLoadShowsOnTheVisiblePartOfTheView)
{
    const LanguageTable texts;
    first = writeSample ("first.wav", 4800);
    loadDirectly (first);
    // The first sample's overview is drawn whole before the picture to compare with is taken.
    ASSERT_TRUE (scratcher.getPart().getPart()->getOverview()->waitForScan (20000));
    test::pumpPending();

    // A view four times as wide as its window, scrolled to its third quarter.
    editor.setSize (400, 200);
    FrubelLoopGUI wide (&scratcher.getPart(), &scratcher.getLoop());
    editor.addAndMakeVisible (wide);
    wide.setBounds (-800, 0, 1600, 200);
    const auto before = test::snapshot (editor, colourBaseDark);

    EXPECT_FALSE (wide.getPartView().loadFirstReadable (pathsOf ({ temp.file ("gone.wav") })));
    const auto after = test::paintToPng (editor, "sample-view-note-when-scrolled", 1);

    int changedInTheNoteRow = 0, changedBelow = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
            (y < rowHeight ? changedInTheNoteRow : changedBelow) += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changedInTheNoteRow, 200) << "the note's band and text";
    EXPECT_EQ (changedBelow, 0);
}

TEST_F (EditorWithSample, EveryChangeOfTheSampleShowsAtOnce)
{
    // The sample view keeps what it drew until a part of it is repainted, as a window on the
    // screen does: a change that repaints nothing leaves the old picture in the editor's.
    editor.setSize (800, 200);
    FrubelLoopGUI view (&scratcher.getPart(), nullptr);
    editor.addAndMakeVisible (view);
    view.setBounds (editor.getLocalBounds());
    view.setBufferedToImage (true);
    const auto picture = [this] { return test::snapshot (editor, colourBaseDark); };

    const auto fresh = picture();
    EXPECT_EQ (waveformPixels (fresh), 0);
    EXPECT_GT (test::countPixelsNotOf (fresh, fresh.getBounds(), colourBaseDark), 0) << "the text shown without a sample";

    ASSERT_TRUE (view.getPartView().loadFirstReadable (pathsOf ({ writeSample ("first.wav", 48000) })));
    deliverPartChanges();
    ASSERT_TRUE (test::pumpUntil ([&] { return waveformPixels (picture()) > 1000; })) << "the first load";
    EXPECT_GT (view.getZoomed().getFitWidth(), 1.0f) << "the wheel zooms";

    // A sample the engine's state no longer names: a preset saved without one.
    juce::XmlElement presetWithoutSample ("preset");
    Scratcher().addToXml (&presetWithoutSample, 0);

    // What the view shows after each change: nothing but the text, the waveform at once (a
    // sample whose overview is complete), or a new sample's waveform once it is computed.
    enum class Shows
    {
        text,
        waveform,
        newWaveform
    };
    struct Step
    {
        const char* what;
        std::function<bool()> change;
        Shows shows;
    };
    const Step steps[] = {
        { "undo of the first load", [this] { return editor.history.undo(); }, Shows::text },
        { "redo", [this] { return editor.history.redo(); }, Shows::waveform },
        { "a preset without a sample", [&] {
             scratcher.restoreFromParent (&presetWithoutSample, 0, nullptr);
             return true;
         },
          Shows::text },
        { "a load after it", [&] { return view.getPartView().loadFirstReadable (pathsOf ({ writeSample ("again.wav", 24000) })); },
          Shows::newWaveform },
    };

    for (const auto& step : steps)
    {
        ASSERT_TRUE (step.change()) << step.what;
        deliverPartChanges();

        const auto shown = picture();
        if (step.shows == Shows::text)
            EXPECT_EQ (waveformPixels (shown), 0) << step.what;
        else if (step.shows == Shows::waveform)
            EXPECT_GT (waveformPixels (shown), 1000) << step.what;
        else
            EXPECT_TRUE (test::pumpUntil ([&] { return waveformPixels (picture()) > 1000; })) << step.what;

        EXPECT_EQ (view.getZoomed().getFitWidth() > 1.0f, step.shows != Shows::text) << step.what;
        if (&step == steps)
            test::writePng (shown, "sample-view-undo-of-first-load");
    }
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("load sample", "load sample"));
}

TEST_F (EditorWithSample, ADroppedLocalhostFileUriLoads)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "drops come through a window";

    auto& target = showFirstSample();
    const auto dropped = writeSample ("dropped from a file manager.wav", 9600);
    editor.setVisible (true);
    editor.addToDesktop (0);

    // A file manager's "file://localhost/..." as JUCE's X11 drop code hands it on.
    juce::ComponentPeer::DragInfo drop;
    drop.files.add ("localhost" + dropped.getFullPathName());
    drop.position = { 200, 100 };
    ASSERT_TRUE (editor.getPeer()->handleDragDrop (drop));
    EXPECT_TRUE (test::pumpUntil ([&] { return loadedFile() == dropped; }));
    EXPECT_TRUE (target.getNote().isEmpty()) << target.getNote();
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("load sample"));

    editor.removeFromDesktop();
    test::pumpPending();
}

// A file manager's URI whose name holds an escaped NUL ("plain.wav%00.wav") names no file: the
// drop is refused, saying so, where the NUL ended the name and "plain.wav" was loaded.
TEST_F (EditorWithSample, ADroppedUriWhoseNameHoldsANulIsRefused)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "drops come through a window";

    const LanguageTable texts;
    auto& target = showFirstSample();
    const auto plain = writeSample ("plain.wav", 9600);
    editor.setVisible (true);
    editor.addToDesktop (0);
    test::pumpPending();

    const auto uri = "file://" + plain.getFullPathName() + "%00.wav\r\n";
    test::XdndSource source ({ uri.toRawUTF8(), uri.getNumBytesAsUTF8() });
    ASSERT_TRUE (source.isOpen());

    LogCatcher log;
    EXPECT_TRUE (source.dropOn (editor.getPeer()->getNativeHandle(), editor.getScreenPosition() + juce::Point<int> (200, 100),
                                [] { test::pumpPending(); }));
    EXPECT_TRUE (test::pumpUntil ([&] { return target.getNote().isNotEmpty(); }));
    EXPECT_EQ (loadedFile(), first);
    EXPECT_FALSE (editor.history.canUndo());
    EXPECT_TRUE (target.getNote().contains ("NUL")) << target.getNote();
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].contains ("NUL")) << log.lines[0];

    editor.removeFromDesktop();
    test::pumpPending();
}

TEST_F (EditorWithSample, ARightClickOpensTheMenuAtThePointerZoomedInOrNot)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "menus need a display";

    loadDirectly (writeSample ("zoomed.wav", 48000));
    ScratcherGUI gui (scratcher);
    editor.setSize (800, 400);
    editor.addAndMakeVisible (gui);
    gui.setBounds (editor.getLocalBounds());
    editor.setTopLeftPosition (100, 80);
    editor.setVisible (true);
    editor.addToDesktop (0);
    const test::PeerMouse mouse (editor);
    const auto& loopView = gui.getLoopView();

    for (int notches : { 0, 5 })
    {
        // Five notches up in the middle of the view zoom in about 7.6 times.
        for (int i = 0; i < notches; ++i)
            mouse.wheel (400.0f, 150.0f, 0.5f);
        EXPECT_EQ (loopView.getX() < -1000, notches > 0) << notches;

        const juce::Point<int> click (300, 200);
        mouse ((float) click.x, (float) click.y, juce::ModifierKeys::rightButtonModifier);
        mouse ((float) click.x, (float) click.y);

        auto* menu = test::findOpenMenu();
        ASSERT_NE (menu, nullptr) << notches;
        EXPECT_EQ (menu->getScreenPosition(), test::menuCornerForClickAt (editor.localPointToGlobal (click))) << notches;
        ASSERT_TRUE (test::closeMenus());
    }

    editor.removeFromDesktop();
    test::pumpPending();
}

TEST_F (EditorWithSample, TheRangeBeingSelectedIsOutlinedInTheHighlightColour)
{
    auto& area = showFirstSample();
    auto* overview = area.getWaveView().getOverview();
    ASSERT_TRUE (test::pumpUntil ([overview] { return overview->isComplete(); }));

    test::MouseGesture drag (area, { &view->getLoopView() });
    drag.press ({ 100, 50 }, juce::ModifierKeys::rightButtonModifier);
    drag.dragTo ({ 300, 50 });
    const auto during = test::snapshot (editor, colourBaseDark);
    drag.release();
    test::writePng (during, "sample-view-range-outline");

    // A one-pixel frame from x 100 over 200 pixels, the full height, over the waveform.
    const auto h = editor.getHeight();
    for (auto at : { juce::Point<int> (100, 5), juce::Point<int> (100, h / 2), juce::Point<int> (299, h / 2),
                     juce::Point<int> (200, 0), juce::Point<int> (200, h - 1) })
        EXPECT_EQ (during.getPixelAt (at.x, at.y), colourHighlight) << at.toString();
    EXPECT_NE (during.getPixelAt (101, 5), colourHighlight);
    EXPECT_EQ (test::countPixelsNotOf (test::snapshot (editor, colourBaseDark), { 100, 0, 1, h }, colourHighlight), h)
        << "gone after the release";
}

TEST_F (EditorWithSample, ARightClickOffersLoadingUnlessTheMouseMoved)
{
    if (! test::hasDisplay())
        QUELIX_SKIP_WITHOUT_DISPLAY() << "menus need a display";

    FrubelLoopGUI view (&scratcher.getPart(), &scratcher.getLoop());
    editor.addAndMakeVisible (view);
    view.setBounds (editor.getLocalBounds());
    editor.addToDesktop (0);
    auto& area = view.getPartView();

    test::MouseGesture (area, { &view.getLoopView() }).drag ({ 50, 50 }, { 50, 50 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a still right click shows the menu";
    ASSERT_TRUE (test::pumpUntil ([] { return ! juce::PopupMenu::dismissAllActiveMenus(); }));

    test::MouseGesture (area, { &view.getLoopView() }).drag ({ 50, 50 }, { 120, 50 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a right drag is a selection";

    editor.removeFromDesktop();
    test::pumpPending();
}

//==============================================================================
TEST_F (EditorWithSample, EditorKeepsTheSliderRowAlongTheBottom)
{
    ScratcherGUI gui (scratcher);

    struct Case
    {
        int height, zoomerHeight;
    };
    for (auto c : { Case { 600, 582 }, Case { 19, 1 }, Case { 18, 0 }, Case { 10, 0 } })
    {
        gui.setSize (800, c.height);
        EXPECT_EQ (gui.getZoomer().getBounds(), juce::Rectangle<int> (0, 0, 800, c.zoomerHeight)) << c.height;
        EXPECT_EQ (gui.getTimeSlider().getBounds(), juce::Rectangle<int> (0, c.height - 18, 800, 18)) << c.height;
        EXPECT_EQ (gui.getResizer().getBounds(), juce::Rectangle<int> (0, 0, 800, c.height)) << c.height;
    }

    // The loop view lives in the zoomer; only the resizer's border takes the mouse.
    gui.setSize (800, 600);
    EXPECT_EQ (gui.getLoopView().getParentComponent(), &gui.getZoomer().getZoomer());
    EXPECT_EQ (gui.getIndexOfChildComponent (&gui.getResizer()), gui.getNumChildComponents() - 1);
    auto& border = static_cast<juce::Component&> (gui.getResizer());
    EXPECT_TRUE (border.hitTest (2, 300));
    EXPECT_FALSE (border.hitTest (400, 300));

    // Dragging the bottom-right border resizes the view; the children follow.
    test::MouseGesture (gui.getResizer()).drag ({ 798, 598 }, { 698, 398 });
    EXPECT_EQ (gui.getBounds(), juce::Rectangle<int> (0, 0, 700, 400));
    EXPECT_EQ (gui.getTimeSlider().getBounds(), juce::Rectangle<int> (0, 382, 700, 18));
    EXPECT_EQ (gui.getZoomer().getBounds(), juce::Rectangle<int> (0, 0, 700, 382));
}

TEST_F (EditorWithSample, ATimeEditThroughTheSliderIsOneStepNamedAfterTheParameter)
{
    scratcher.prepare (48000.0);
    ScratcherGUI gui (scratcher);
    editor.setSize (800, 600);
    editor.addAndMakeVisible (gui);
    gui.setBounds (editor.getLocalBounds());
    const auto before = scratcher.getTime().getValue();

    test::Mouse mouse (gui.getTimeSlider());
    mouse.down ({ 400.0f, 9.0f });
    for (float y : { 6.0f, 3.0f, 0.0f, -3.0f })
        mouse.dragTo ({ 400.0f, y });
    mouse.up ({ 400.0f, -3.0f });

    EXPECT_GT (scratcher.getTime().getValue(), before);
    EXPECT_NEAR (scratcher.getWindowLength(), scratcher.getTime().getValue() * 48000.0, 1e-6) << "the window follows";
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("time"));

    ASSERT_TRUE (editor.history.undo());
    EXPECT_DOUBLE_EQ (scratcher.getTime().getValue(), before);
}

TEST_F (EditorWithSample, ATimeEditReadsTheNewWindowWithoutHoldingTheEditorsLock)
{
    ProbingFormat::registerOnce();
    const auto probed = writeSample ("probed.wav", 48000);
    loadDirectly (probed);
    scratcher.prepare (48000.0);
    auto* overview = scratcher.getPart().getPart()->getOverview();
    ASSERT_TRUE (test::pumpUntil ([overview] { return overview->isComplete(); }, 20000));

    ScratcherGUI gui (scratcher);
    editor.addAndMakeVisible (gui);
    gui.setBounds (editor.getLocalBounds());

    int reads = 0, readsUnderTheEditorsLock = 0;
    ProbingFormat::probe = [&] {
        ++reads;
        readsUnderTheEditorsLock += test::isHeldByAnotherThread (editor.lock) ? 1 : 0;
    };

    test::Mouse mouse (gui.getTimeSlider());
    mouse.down ({ 200.0f, 9.0f });
    mouse.dragTo ({ 200.0f, 0.0f });
    mouse.up ({ 200.0f, 0.0f });
    ProbingFormat::probe = nullptr;

    EXPECT_GT (reads, 0) << "the window was read anew";
    EXPECT_EQ (readsUnderTheEditorsLock, 0);
    EXPECT_EQ (editor.history.getUndoDescriptions(), juce::StringArray ("time"));
}

TEST_F (EditorWithSample, PaintedEditorShowsTheWaveformAndItsStartMarker)
{
    loadDirectly (writeSample ("shown.wav", 48000));
    scratcher.getStartMarker().setPosition (true, 0.25);

    ScratcherGUI gui (scratcher);
    editor.setSize (800, 600);
    editor.addAndMakeVisible (gui);
    gui.setBounds (editor.getLocalBounds());
    auto* overview = scratcher.getPart().getPart()->getOverview();
    ASSERT_TRUE (test::pumpUntil ([overview] { return overview->isComplete(); }, 20000));

    const auto image = test::snapshot (gui);
    test::writePng (image, "scratcher-editor");

    // The marker's view sits a quarter across the loop view.
    auto& loopView = gui.getLoopView().getLoopView();
    ASSERT_EQ (loopView.getNumMarkerViews(), 1);
    const auto markerX = loopView.getMarkerView (0)->getX();
    EXPECT_EQ (markerX, juce::roundToInt ((float) (loopView.getWidth() - 1) * 0.25f));

    // A waveform, not a blank area: many columns of the loop area differ from the background.
    const auto loopArea = gui.getLocalArea (&loopView, loopView.getLocalBounds()).getIntersection (image.getBounds());
    EXPECT_GT (test::countPixelsNotOf (image, loopArea, colourBaseDark), loopArea.getWidth() * 10);
}
} // namespace
} // namespace vesk
