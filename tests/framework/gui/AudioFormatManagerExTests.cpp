#include "framework/gui/AudioFormatManagerEx.h"
#include "support/TurkishLocale.h"

#include <gtest/gtest.h>

namespace vesk
{
namespace
{

// A manager of its own for each test, so that the tests neither depend on nor change what the
// process-wide instance holds.
struct LocalManager : AudioFormatManagerEx
{
    explicit LocalManager (bool withBasicFormats)
    {
        if (withBasicFormats)
            registerBasicFormats();
    }
};

TEST (AudioFormatManagerEx, FiltersPathsByNameKeepingOrderAndRepeats)
{
    LocalManager manager (true);

    EXPECT_TRUE (manager.filterAudioFiles ({}).isEmpty());

    const juce::StringArray dropped { "/tmp/a.wav", "/tmp/notes.txt", "/tmp/B.AIFF", "/tmp/c.flac",
                                      "/tmp/a.wav", "/tmp/d.ogg", "/tmp/noext", "relative.wav", "",
                                      "/tmp/e.aif" };
    const juce::StringArray expected { "/tmp/a.wav", "/tmp/B.AIFF", "/tmp/c.flac", "/tmp/a.wav",
                                       "/tmp/d.ogg", "/tmp/e.aif" };
    EXPECT_EQ (manager.filterAudioFiles (dropped), expected);
}

TEST (AudioFormatManagerEx, NameDecidesNotContent)
{
    LocalManager manager (true);
    juce::TemporaryFile notAudio (".wav");
    ASSERT_TRUE (notAudio.getFile().replaceWithText ("this is text, not a wave file"));

    const auto path = notAudio.getFile().getFullPathName();
    EXPECT_EQ (manager.filterAudioFiles ({ path }), juce::StringArray { path });
    EXPECT_TRUE (manager.canHandle (notAudio.getFile()));
}

TEST (AudioFormatManagerEx, WildcardListsEveryExtensionEachFollowedBySemicolon)
{
    LocalManager manager (true);
    const auto wildcard = manager.getWildcardForAllFormats();

    EXPECT_TRUE (wildcard.startsWith ("*.wav;"));
    EXPECT_TRUE (wildcard.endsWith (";"));
    for (auto* ext : { "*.wav;", "*.aiff;", "*.aif;", "*.flac;", "*.ogg;" })
        EXPECT_TRUE (wildcard.contains (ext)) << ext << " missing from " << wildcard;

    juce::StringArray patterns;
    patterns.addTokens (wildcard, ";", "");
    patterns.removeEmptyStrings();
    for (auto& p : patterns)
        EXPECT_TRUE (p.startsWith ("*.")) << p;
}

TEST (AudioFormatManagerEx, WithoutFormatsNothingPasses)
{
    LocalManager manager (false);

    EXPECT_TRUE (manager.filterAudioFiles ({ "/tmp/a.wav", "/tmp/b.ogg" }).isEmpty());
    EXPECT_EQ (manager.getWildcardForAllFormats(), "*;");
    EXPECT_EQ (manager.getChooserWildcard(), "*");
    EXPECT_FALSE (manager.canHandle (juce::File ("/tmp/a.wav")));
}

// In a Turkish locale JUCE's own test finds no AIFF in "LOOP.AIF" ('I' lowers to a dotless i).
// Every case of each registered extension is audio there, and the chooser's filter shows it.
TEST (AudioFormatManagerEx, ExtensionsInAnyCaseAreAudioInATurkishLocale)
{
    if (! test::runsInTurkishLocale())
        return;

    LocalManager manager (true);
    const juce::WildcardFileFilter chooserFilter (manager.getChooserWildcard(), "*", {});
    const std::pair<const char*, bool> names[] = {
        { "LOOP.AIF", true },   { "LOOP.AIFF", true }, { "Loop.Aif", true },  { "loop.aIf", true },
        { "loop.aiff", true },  { "LOOP.WAV", true },  { "Loop.Wav", true },  { "TAKE.BWF", true },
        { "LOOP.FLAC", true },  { "LOOP.OGG", true },  { "loop.Ogg", true },
        { "LOOP.AIFC", false }, // no registered format names its files so, in any locale
        { "NOTES.TXT", false }, { "LOOPAIF", false },
    };
    for (const auto& [name, audio] : names)
    {
        const auto file = juce::File ("/samples").getChildFile (name);
        EXPECT_EQ (manager.canHandle (file), audio) << name;
        EXPECT_EQ (manager.filterAudioFiles ({ file.getFullPathName() }).size(), audio ? 1 : 0) << name;
        EXPECT_EQ (chooserFilter.isFileSuitable (file), audio) << name << " in the chooser";
    }
}

TEST (AudioFormatManagerEx, OneSharedInstance)
{
    auto* first = AudioFormatManagerEx::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (AudioFormatManagerEx::getInstance(), first);

    // A separate manager going away leaves the shared one in place.
    {
        LocalManager other (false);
    }
    EXPECT_EQ (AudioFormatManagerEx::getInstanceWithoutCreating(), first);
}

} // namespace
} // namespace vesk
