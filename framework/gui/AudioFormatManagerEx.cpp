#include "framework/gui/AudioFormatManagerEx.h"

#include "framework/objects/SavedPath.h"

namespace vesk
{

JUCE_IMPLEMENT_SINGLETON (AudioFormatManagerEx)

AudioFormatManagerEx::~AudioFormatManagerEx()
{
    clearSingletonInstance();
}

void AudioFormatManagerEx::registerBasicFormatsOnce()
{
    static juce::CriticalSection registering;
    const juce::ScopedLock sl (registering);
    if (getNumKnownFormats() == 0)
        registerBasicFormats();
}

bool AudioFormatManagerEx::canHandle (const juce::File& file) const
{
    // Last registered first, as the format manager itself chooses a reader.
    for (int i = getNumKnownFormats(); --i >= 0;)
        if (getKnownFormat (i)->canHandleFile (file))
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

    return "*" + extensions.joinIntoString (";*") + ";";
}

std::unique_ptr<juce::FileChooser> AudioFormatManagerEx::browseForAudioFile (std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_unique<juce::FileChooser> ("open audio file",
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                        getWildcardForAllFormats());

    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [this, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
    {
        const auto chosen = fc.getResult();
        const auto accepted = chosen != juce::File() && ! isChosenFileTooLong (chosen) && canHandle (chosen) ? chosen : juce::File();

        if (onChosen != nullptr)
            onChosen (accepted);
    });

    return chooser;
}

} // namespace vesk
