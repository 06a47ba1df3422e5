#include "QuittingHost.h"

#include "FormatObjects.h"
#include "HostWindow.h"
#include "HostedPlugin.h"
#include "HostedState.h"
#include "XScreen.h"

#include "tests/support/MessagePump.h"

#include <X11/Xlib.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

namespace quitting_host
{
namespace
{
using Clock = std::chrono::steady_clock;

void say (const std::string& line)
{
    std::cout << line << std::endl;
}

long millisecondsSince (Clock::time_point start)
{
    return (long) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

// Places in the instrument's editor at its own size (800 x 600), from its top left corner: a
// point on the waveform, the undo panel's "clear", the preset bar's name and "save", and in the
// missing-file dialog (over the content area between the tool bar and the help line) its first
// row and its "+" (the folder list's first button, at the bottom left of the list).
const juce::Point<int> waveform { 400, 250 };
const juce::Point<int> clearHistory { 776, 9 };
const juce::Point<int> presetName { 147, 9 };
const juce::Point<int> savePreset { 249, 9 };
const juce::Point<int> missingFileRow { 400, 40 };
const juce::Point<int> addFolder { 23, 485 };

// The editor as the host shows it, and the host's loop that serves the plug-in meanwhile.
class ShownEditor
{
public:
    virtual ~ShownEditor() = default;
    // Where the editor's top left corner lies on the screen.
    virtual juce::Point<int> origin() const = 0;
    // The host's loop runs for a while: what reaches the plug-in is taken.
    virtual void serve (int milliseconds) = 0;
    // The host's loop stops for good; the host closes the editor.
    virtual void stopAndClose() = 0;
};

// A VST3 editor in JUCE's host, served by the host's message loop on the main thread.
class EditorInHostsLoop : public ShownEditor
{
public:
    explicit EditorInHostsLoop (juce::AudioPluginInstance& instance) : editor (window.open (instance)) {}

    bool isOpen() const { return editor != nullptr; }
    juce::Point<int> origin() const override { return editor->getScreenPosition(); }
    void serve (int milliseconds) override { vesk::test::pumpUntil ([] { return false; }, milliseconds); }

    void stopAndClose() override
    {
        window.clearContentComponent();
        editor.reset();
    }

private:
    HostWindow window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// A VST2 editor in an X window of a thread of the host's own, which opens the editor there,
// makes its idle calls and takes the window's events, until it is told to close it: it then
// closes the editor and ends.
class EditorOnItsOwnThread : public ShownEditor
{
public:
    // closesEditor false: the host stops serving the editor and leaves it open.
    EditorOnItsOwnThread (AEffect& e, bool closes) : effect (e), closesEditor (closes), thread ([this] { run(); })
    {
        while (state == starting)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ~EditorOnItsOwnThread() override { stopAndClose(); }

    bool isOpen() const { return state == open; }
    juce::Point<int> origin() const override { return {}; }
    void serve (int milliseconds) override { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

    void stopAndClose() override
    {
        closing = true;
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
        {
            state = failed;
            return;
        }

        // Without a window manager the window lies at the screen's top left corner.
        const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XStoreName (display, window, "host");
        XMapWindow (display, window);
        XSync (display, False);

        ERect* rect = nullptr;
        effect.dispatcher (&effect, effEditGetRect, 0, 0, &rect, 0.0f);
        if (rect != nullptr && rect->right > rect->left && rect->bottom > rect->top)
            XResizeWindow (display, window, (unsigned int) (rect->right - rect->left), (unsigned int) (rect->bottom - rect->top));
        effect.dispatcher (&effect, effEditOpen, 0, 0, (void*) window, 0.0f);
        XSync (display, False);
        state = open;

        while (! closing)
        {
            effect.dispatcher (&effect, effEditIdle, 0, 0, nullptr, 0.0f);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        if (closesEditor)
            effect.dispatcher (&effect, effEditClose, 0, 0, nullptr, 0.0f);
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    enum State
    {
        starting,
        open,
        failed
    };

    AEffect& effect;
    const bool closesEditor;
    std::atomic<int> state { starting };
    std::atomic<bool> closing { false };
    std::thread thread;
};

bool waitFor (ShownEditor& editor, const std::function<bool()>& condition, int limitMs = 20000)
{
    const auto start = Clock::now();
    while (! condition())
    {
        if (millisecondsSince (start) > limitMs)
            return false;
        editor.serve (20);
    }
    return true;
}

// The part of the screen the editor covers.
juce::Rectangle<int> editorArea (const ShownEditor& editor)
{
    return { editor.origin().x, editor.origin().y, 800, 600 };
}

std::vector<std::uint32_t> pixelsOf (juce::Rectangle<int> area)
{
    std::vector<std::uint32_t> pixels;
    xscreen::capture (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels);
    return pixels;
}

// A person's click, each step taken by the plug-in before the next.
bool click (ShownEditor& editor, juce::Point<int> at, unsigned int button = 1)
{
    xscreen::PointerInput pointer;
    if (! pointer.isUsable())
        return false;
    pointer.moveTo (at.x, at.y);
    editor.serve (50);
    pointer.button (button, true);
    editor.serve (50);
    pointer.button (button, false);
    editor.serve (50);
    return true;
}

bool move (ShownEditor& editor, juce::Point<int> to)
{
    xscreen::PointerInput pointer;
    pointer.moveTo (to.x, to.y);
    editor.serve (50);
    return pointer.isUsable();
}

std::vector<xscreen::Area> menus()
{
    return xscreen::windowsNamed ("menu");
}

bool showsWindow (ShownEditor& editor, const std::string& name)
{
    return waitFor (editor, [&name] { return xscreen::findWindowNamed (name) != 0; });
}

juce::Point<int> middleOf (const xscreen::Area& area)
{
    return { area.x + area.width / 2, area.y + area.height / 2 };
}

// A menu takes no click in the first quarter second it shows; a person is slower anyway.
void letTheMenuSettle (ShownEditor& editor)
{
    editor.serve (300);
}

// The waveform's menu, with its one item "load sample".
bool openWaveformMenu (ShownEditor& editor)
{
    return click (editor, editor.origin() + waveform, 3) && waitFor (editor, [] { return menus().size() == 1; });
}

// The preset bar's menu, its sub-menu of the user's presets, and the first of them chosen.
bool chooseFirstUserPreset (ShownEditor& editor)
{
    if (! click (editor, editor.origin() + presetName) || ! waitFor (editor, [] { return menus().size() == 1; }))
        return false;
    const auto menu = menus().front();
    const int userY = menu.y + menu.height * 3 / 4;
    if (! move (editor, { menu.x + menu.width / 2, userY }) || ! waitFor (editor, [] { return menus().size() == 2; }))
        return false;
    const auto sub = menus().back();
    move (editor, { sub.x + sub.width / 2, userY });
    letTheMenuSettle (editor);
    return click (editor, { sub.x + sub.width / 2, sub.y + sub.height / 4 });
}

enum class What
{
    waveformMenu,
    sampleChooser,
    missingFileDialog,
    folderChooser,
    clearQuestion,
    refusalAlert,
    presetSaveChooser
};

// What can be open, and whether it belongs to the editor (a view's or the editor's own) or to
// the instance (its preset list's, or its missing-file dialog's, which the instance keeps).
struct Openable
{
    const char* name;
    What what;
    bool ofTheEditor;
};

const Openable openables[] = {
    { "waveform-menu", What::waveformMenu, true },
    { "sample-chooser", What::sampleChooser, true },
    { "missing-file-dialog", What::missingFileDialog, false },
    { "folder-chooser", What::folderChooser, false },
    { "clear-question", What::clearQuestion, true },
    { "refusal-alert", What::refusalAlert, true },
    { "preset-save-chooser", What::presetSaveChooser, false },
};

bool needsMissingSample (What what)
{
    return what == What::missingFileDialog || what == What::folderChooser;
}

// Opens it over the editor, as a person does; true once it shows.
bool open (What what, ShownEditor& editor)
{
    switch (what)
    {
        case What::waveformMenu:
            return openWaveformMenu (editor);

        case What::sampleChooser:
        {
            if (! openWaveformMenu (editor))
                return false;
            letTheMenuSettle (editor);
            return click (editor, middleOf (menus().front())) && showsWindow (editor, "open audio file");
        }

        case What::missingFileDialog:
        {
            // The dialog's first row, near the top of the content area, shows the missing file
            // highlighted: tinted with the highlight's blue, where the editor has only greys.
            const auto row = editor.origin() + missingFileRow;
            return waitFor (editor, [&row] {
                const auto pixel = pixelsOf ({ row.x, row.y, 1, 1 });
                return ! pixel.empty() && (int) (pixel[0] & 0xffu) >= (int) ((pixel[0] >> 16) & 0xffu) + 10;
            });
        }

        case What::folderChooser:
            return open (What::missingFileDialog, editor) && click (editor, editor.origin() + addFolder)
                && showsWindow (editor, "Add a folder...");

        case What::clearQuestion:
            return click (editor, editor.origin() + clearHistory) && showsWindow (editor, "clear history");

        case What::refusalAlert:
        {
            // The alert shows over the middle of the editor, which looked as before the menus
            // opened (they are windows of their own over it) until then.
            const auto middle = juce::Rectangle<int> (300, 250, 200, 100) + editor.origin();
            const auto before = pixelsOf (middle);
            return chooseFirstUserPreset (editor) && waitFor (editor, [&] { return menus().empty() && pixelsOf (middle) != before; });
        }

        case What::presetSaveChooser:
            return click (editor, editor.origin() + savePreset) && showsWindow (editor, "save preset");
    }
    return false;
}

// The plug-in's windows on the screen: every named top-level window but the host's own.
std::string pluginWindows()
{
    std::string names;
    for (const auto& name : xscreen::mappedWindowNames())
        if (name != "host")
            names += (names.empty() ? "" : "; ") + name;
    return names;
}

// The files the instance's state names and the user's presets: a sample that is missing, and a
// preset file that is none.
juce::MemoryBlock stateWithMissingSample (juce::AudioPluginInstance& instance, const juce::File& home)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    auto xml = hosted_state::instrumentState (saved);
    if (xml == nullptr)
        return {};
    hosted_state::setEngine (*xml, { home.getChildFile ("gone.wav"), {}, 0.25, 0.25, 1.0 });
    return hosted_state::withInstrumentState (saved, *xml);
}

void writeRefusedPreset (const juce::File& home)
{
    const auto presets = home.getChildFile (".config/Vesk/Quelix/presets");
    presets.createDirectory();
    presets.getChildFile ("refused.xml").replaceWithText ("this is no preset");
}

// The host's end of an instance, timed.
void deleteTimed (std::unique_ptr<juce::AudioPluginInstance>& instance, const std::string& what)
{
    const auto start = Clock::now();
    instance.reset();
    say (what + " in " + std::to_string (millisecondsSince (start)) + " ms");
}

// The plug-in's windows still there once those going have gone (the plug-in's own message thread
// serves it now that no editor is open), waited for a while.
std::string windowsLeft()
{
    const auto start = Clock::now();
    while (! pluginWindows().empty() && millisecondsSince (start) < 20000)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    return pluginWindows();
}
} // namespace

std::vector<std::string> whatCanBeOpen()
{
    std::vector<std::string> names;
    for (const auto& o : openables)
        names.push_back (o.name);
    return names;
}

int run (int argc, char** argv)
{
    if (argc < 2)
        return 64;

    const std::string formatName = argv[0], whatName = argv[1];
    const bool leavesEditorOpen = argc >= 3 && std::string (argv[2]) == leavesEditorOpenOption;
    const auto format = hostedFormatNamed (formatName);
    const auto* openable = std::find_if (std::begin (openables), std::end (openables), [&] (const Openable& o) { return whatName == o.name; });
    if (! format.has_value() || openable == std::end (openables))
        return 64;

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    writeRefusedPreset (home);

    HostedPlugin plugin (*format);
    // The instance that stays loaded while the other one goes, as in a session of several.
    auto kept = plugin.found() ? plugin.createInstance() : nullptr;
    auto closed = plugin.found() ? plugin.createInstance() : nullptr;
    if (kept == nullptr || closed == nullptr)
    {
        say ("the plug-in did not load");
        return 2;
    }
    kept->prepareToPlay (48000.0, 512);
    closed->prepareToPlay (48000.0, 512);

    if (needsMissingSample (openable->what))
    {
        const auto state = stateWithMissingSample (*closed, home);
        closed->setStateInformation (state.getData(), (int) state.getSize());
    }

    std::unique_ptr<ShownEditor> editor;
    if (auto* effect = FormatObjects (*closed).effect)
    {
        auto own = std::make_unique<EditorOnItsOwnThread> (*effect, ! leavesEditorOpen);
        if (own->isOpen())
            editor = std::move (own);
    }
    else
    {
        auto inLoop = std::make_unique<EditorInHostsLoop> (*closed);
        if (inLoop->isOpen())
            editor = std::move (inLoop);
    }

    if (editor == nullptr)
    {
        say ("no editor");
        return 3;
    }

    // The editor has drawn itself: it shows more than a few colours.
    waitFor (*editor, [&] {
        auto pixels = pixelsOf (editorArea (*editor));
        std::sort (pixels.begin(), pixels.end());
        return std::unique (pixels.begin(), pixels.end()) - pixels.begin() > 4;
    });

    if (! open (openable->what, *editor))
    {
        say ("it did not open; windows: " + pluginWindows());
        return 4;
    }
    say ("open");

    const auto start = Clock::now();
    editor->stopAndClose();
    editor.reset();
    say ("closed in " + std::to_string (millisecondsSince (start)) + " ms");
    if (openable->ofTheEditor && ! leavesEditorOpen)
        say ("left of the editor: " + windowsLeft());

    deleteTimed (closed, "deleted");
    say ("left: " + windowsLeft());

    deleteTimed (kept, "deleted the other");
    say ("ended");
    return 0;
}
} // namespace quitting_host
