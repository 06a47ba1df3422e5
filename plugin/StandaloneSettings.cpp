#include "plugin/StandaloneSettings.h"

#include "frame/BoundedFile.h"
#include "frame/WholeXml.h"

namespace vesk
{
namespace
{
// Far more than the settings of one program: its audio setup and one saved state.
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

bool isBinarySettingsFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    const auto magic = in.readInt();
    return magic == (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P') || magic == (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');
}

// Why the file must not reach JUCE's parser, or an empty text.
juce::String findRefusal (const juce::File& file)
{
    if (! file.isSymbolicLink() && ! file.exists())
        return {};

    juce::String text, why;
    if (! readBoundedTextFile (file, maxSettingsFileBytes, text))
        return "it cannot be read as a settings file";

    if (isBinarySettingsFile (file))
        return {};

    const auto root = parseWholeXml (text, false, &why);
    if (root == nullptr)
        return why;

    // Values holding XML (the audio setup) are parsed again when they are read.
    for (auto* value : root->getChildIterator())
    {
        const auto content = value->getStringAttribute ("val").trimStart();
        if (content.startsWithChar ('<') && parseWholeXml (content, false, &why) == nullptr)
            return "its value \"" + value->getStringAttribute ("name") + "\" is refused: " + why;
    }
    return {};
}
} // namespace

bool setAsideRefusedSettings (const juce::File& settingsFile)
{
    const auto why = findRefusal (settingsFile);
    if (why.isEmpty())
        return false;

    const auto aside = settingsFile.getSiblingFile (settingsFile.getFileName() + ".refused");
    aside.deleteFile();
    if (! settingsFile.moveFileTo (aside))
    {
        reportIgnored (settingsFile.getFullPathName(), why + "; it could not be moved aside");
        return false;
    }

    reportIgnored (settingsFile.getFullPathName(), why + "; it was moved to " + aside.getFullPathName());
    return true;
}
} // namespace vesk
