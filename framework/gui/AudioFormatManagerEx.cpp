/*
 * Keeps one shared audio format manager and tells, with ASCII case folding, which files its
 * registered formats can read. The basic formats are registered at most once even when callers
 * race. Path lists are filtered down to absolute paths a format can read, and wildcards are built
 * from the formats' extensions. An asynchronous chooser hands its callback either the accepted
 * file or an empty File.
 */
#include "framework/gui/AudioFormatManagerEx.h"

#include "framework/objects/AsciiNames.h"
#include "framework/objects/SavedPath.h"

namespace vesk
{

JUCE_IMPLEMENT_SINGLETON (AudioFormatManagerEx)

AudioFormatManagerEx::~AudioFormatManagerEx()
{
    // Clears the singleton pointer, so a later getInstance makes a new manager instead of
    // returning the destroyed one.
    clearSingletonInstance();
}

void AudioFormatManagerEx::registerBasicFormatsOnce()
{
    // One static lock shared by every caller: without it, two threads that both find no formats
    // would both register the basic set.
    static juce::CriticalSection registering;
    const juce::ScopedLock sl (registering);
    // Any format already known, basic or not, makes registration be skipped.
    if (getNumKnownFormats() == 0)
        registerBasicFormats();
}

bool AudioFormatManagerEx::canHandle (const juce::File& file) const
{
    // Last registered first, as the format manager itself chooses a reader. The extensions
    // compare with the ASCII letters folded: JUCE's own test follows the locale's case rules,
    // under which "LOOP.AIF" is no AIFF in a Turkish one.
    for (int i = getNumKnownFormats(); --i >= 0;)
        if (ascii::hasAnyFileExtension (file, getKnownFormat (i)->getFileExtensions()))
            return true;

    return false;
}

juce::StringArray AudioFormatManagerEx::filterAudioFiles (const juce::StringArray& paths) const
{
    juce::StringArray result;

    for (auto& path : paths)
    {
        // A relative or empty path names no file; juce::File would assert on it.
        if (! juce::File::isAbsolutePath (path))
            continue;

        if (canHandle (juce::File (path)))
            result.add (path);
    }

    return result;
}

juce::String AudioFormatManagerEx::getWildcardForAllFormats() const
{
    juce::StringArray extensions;

    for (int i = 0; i < getNumKnownFormats(); ++i)
        extensions.addArray (getKnownFormat (i)->getFileExtensions());

    // Example: extensions ".wav" and ".aiff" give "*.wav;*.aiff;", ending with a separator. With
    // no formats the result is "*;".
    return "*" + extensions.joinIntoString (";*") + ";";
}

juce::String AudioFormatManagerEx::getChooserWildcard() const
{
    juce::StringArray patterns;

    for (int i = 0; i < getNumKnownFormats(); ++i)
        for (const auto& extension : getKnownFormat (i)->getFileExtensions())
            patterns.addArray ({ "*" + ascii::toLowerCase (extension), "*" + ascii::toUpperCase (extension) });

    // The comparison is case-sensitive, so both cases stay and only repeats from formats sharing
    // an extension go.
    patterns.removeDuplicates (false);
    // With no formats known, the chooser shows every file.
    return patterns.isEmpty() ? juce::String ("*") : patterns.joinIntoString (";");
}

std::unique_ptr<juce::FileChooser> AudioFormatManagerEx::browseForAudioFile (std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_unique<juce::FileChooser> ("open audio file",
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                        getChooserWildcard());

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The chooser runs asynchronously, so the caller must keep the returned chooser alive until
    // the callback has run. The callback also uses this manager.
    chooser->launchAsync (flags, [this, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
    {
        const auto chosen = fc.getResult();
        // A cancelled choice, an overlong path and an unreadable format all reach the callback as
        // an empty File.
        const auto accepted = chosen != juce::File() && ! isChosenFileTooLong (chosen) && canHandle (chosen) ? chosen : juce::File();

        if (onChosen != nullptr)
            onChosen (accepted);
    });

    return chooser;
}

} // namespace vesk
