#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vesk
{

// The one audio format manager of the process, shared by every plug-in instance. It starts
// empty; the first frame of the process registers the basic formats on it. Besides JUCE's
// reader creation it filters lists of paths down to audio files and offers an "open audio
// file" chooser restricted to the registered formats.
class AudioFormatManagerEx : public juce::DeletedAtShutdown,
                             public juce::AudioFormatManager
{
public:
    AudioFormatManagerEx() = default;
    ~AudioFormatManagerEx() override;

    // The paths, in their given order, whose file name some registered format accepts.
    // Only the names are tested; no file is opened. Paths that are not absolute name no
    // file and are left out.
    juce::StringArray filterAudioFiles (const juce::StringArray& paths) const;

    // Every registered extension as a pattern: "*.wav;*.bwf;...;" (each pattern ends in a
    // semicolon; with no formats the result is "*;").
    juce::String getWildcardForAllFormats() const;

    // The "open audio file" chooser's patterns: every registered extension in lower and in upper
    // case ("*.wav;*.WAV;...;*.aif;*.AIF"), so that a file named in capitals is shown where the
    // chooser's own matching is case-sensitive (a native dialog) or folds letters by the locale's
    // rules (JUCE's own, in a Turkish locale "AIF" and "aif" differ). "*" with no formats.
    juce::String getChooserWildcard() const;

    // Shows the asynchronous "open audio file" chooser in the user's home folder and hands it to
    // the caller, whose view keeps it: the chooser closes when it is let go (with the view that
    // asked), without calling back. The callback runs on the message thread with the chosen file
    // when a registered format accepts it, and with an empty file when the user cancels or picks
    // something else.
    [[nodiscard]] std::unique_ptr<juce::FileChooser> browseForAudioFile (std::function<void (const juce::File&)> onChosen);

    // True when some registered format accepts the file's name: its extension, in any case of
    // the ASCII letters, whatever the locale.
    bool canHandle (const juce::File& file) const;

    // Registers the basic formats unless some are registered already. Frames are built on the
    // host's threads, several at once: one of them registers while the others wait, and none
    // reads the list before it is whole.
    void registerBasicFormatsOnce();

    JUCE_DECLARE_SINGLETON (AudioFormatManagerEx, false)

private:
    JUCE_DECLARE_NON_COPYABLE (AudioFormatManagerEx)
};

} // namespace vesk
