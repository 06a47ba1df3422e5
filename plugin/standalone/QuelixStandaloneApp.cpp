// The stand-alone program: JUCE's stand-alone window around the plug-in, started by an
// application of our own so that the settings file is checked before JUCE reads it.
#include <juce_core/system/juce_TargetPlatform.h>
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "framework/gui/FrubelLook.h"
#include "plugin/QuitSignals.h"
#include "plugin/StandaloneSettings.h"

namespace
{
class QuelixStandaloneApp : public juce::JUCEApplication
{
public:
    QuelixStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif

        // The settings file is read once, here, and JUCE is handed the values read: its own
        // settings class would read the file again, and crash on a hostile one before the plug-in
        // could refuse it.
        settings = vesk::StandaloneSettings::open (options.getDefaultFile());
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Ctrl+C in a terminal, a request to end (a session or service manager's) and a hang-up
        // (the terminal closed) quit as the window's close does, keeping the person's state;
        // JUCE's own handling of Ctrl+C ends the program without it, and the other two would
        // otherwise kill it where it stands.
        quitSignals = std::make_unique<vesk::QuitSignals> ([this] { systemRequestedQuit(); });

        // The plug-in's look is made the default before the window, so that the window's own
        // background, like the dialogs it opens (the audio settings), takes the look's colour.
        look = vesk::getSharedLookAndFeel();
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), look->findColour (juce::ResizableWindow::backgroundColourId), settings.get(), false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        const bool kept = keepState();
        mainWindow = nullptr;
        vesk::releaseSharedLookAndFeel (look);
        // What taking the window down changed, if anything. A save that failed above has said
        // that this session's changes are lost, once: it is not tried (nor said) again.
        if (kept)
            settings->saveIfNeeded();
        // Kept until the settings are saved: a request to end meanwhile finds the program ending.
        quitSignals = nullptr;
    }

    // The settings saved before the window and the audio devices are taken down, with what they
    // would write as they go (the window's place, the audio setup; the plug-in's state was taken
    // when the quit was asked): a second Ctrl+C then ends the program at once without losing
    // anything, and a hang in taking them down loses nothing either. Answers whether the save held.
    bool keepState()
    {
        if (mainWindow != nullptr)
        {
            settings->setValue ("windowX", mainWindow->getX());
            settings->setValue ("windowY", mainWindow->getY());
            mainWindow->pluginHolder->saveAudioDeviceState();
        }
        const bool saved = settings->saveIfNeeded(); // a failure is said in one line
        if (quitSignals != nullptr)
            quitSignals->stateKept();
        return saved;
    }

    // Asked by the editor's quit command and the signals above too: the state the person had is
    // saved before anything else happens.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

    // JUCE looks for the target of a key command from the keyboard focus, and where that lies
    // outside the editor (on the window itself, as in a window that has not been clicked yet, or
    // on the window's own buttons) it ends its search at the application. The commands are the
    // editor's: they go on to it from here.
    juce::ApplicationCommandTarget* getNextCommandTarget() override
    {
        auto* processor = mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr;
        return processor != nullptr ? dynamic_cast<juce::ApplicationCommandTarget*> (processor->getActiveEditor()) : nullptr;
    }

private:
    std::unique_ptr<vesk::StandaloneSettings> settings;
    std::unique_ptr<vesk::QuitSignals> quitSignals;
    vesk::FrubelLook::Ptr look;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new QuelixStandaloneApp(); }
