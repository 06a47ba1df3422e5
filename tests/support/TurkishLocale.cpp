/*
 * Reruns the calling test in a child copy of the test program under tr_TR.UTF-8, with the locale
 * built once into the test output folder and found through LOCPATH. runsInTurkishLocale first
 * checks the marker variable: in the child it only sets and checks the locale. In the parent it
 * gets the folder from localeFolder, which serialises processes that start together with a file
 * lock, then starts the child with a gtest filter for this one test and judges its exit and
 * output. The parent answers false in every case, so its own test body stops there.
 */
#include "support/TurkishLocale.h"

#include "support/SpawnedProcess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::test
{
namespace
{
// The parent puts this variable, set to "1", into the child's environment; that is how the child
// tells itself apart from the parent.
const char* const childMarker = "QUELIX_IN_TURKISH_LOCALE";
const char* const localeName = "tr_TR.UTF-8";

// The program on the PATH, or an empty text.
std::string findProgram (const char* name)
{
    const char* path = std::getenv ("PATH");
    juce::StringArray folders;
    folders.addTokens (path != nullptr ? path : "/usr/bin:/bin", ":", "");
    for (const auto& folder : folders)
    {
        const auto program = juce::File (folder).getChildFile (name);
        // An empty PATH entry (as from "a::b" or a leading colon) is skipped here, not searched.
        if (folder.isNotEmpty() && program.existsAsFile())
            return program.getFullPathName().toStdString();
    }
    // The caller reads the empty text as "not found" and reports the failure itself.
    return {};
}

// Holds a lock on a file for as long as it lives (none when the file cannot be opened).
struct HeldLock
{
    // O_CREAT lets whichever process arrives first make the lock file. O_CLOEXEC keeps the
    // descriptor, and so the lock, out of spawned programs such as localedef.
    explicit HeldLock (const juce::File& file) : fd (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // flock blocks until the lock is free and is retried when a signal interrupts it. Any
        // other error leaves the object holding no lock, and the caller goes on without one.
        if (fd >= 0)
            while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
                continue;
    }
    // Closing the descriptor is what releases the flock.
    ~HeldLock()
    {
        if (fd >= 0)
            ::close (fd);
    }
    const int fd;
};

// The folder LOCPATH names: it holds tr_TR.UTF-8, made by localedef from the system's locale
// sources (Debian's "locales" package) the first time. One process makes it (in a folder of its
// own, moved in place whole) while the others that start at once wait for it.
juce::File localeFolder()
{
    // LC_CTYPE inside the locale folder marks a finished locale. It is checked before locking so
    // that, once the locale exists, no process waits.
    const juce::File root (QUELIX_TEST_OUTPUT_DIR "/locales");
    const auto made = root.getChildFile (localeName);
    if (made.getChildFile ("LC_CTYPE").existsAsFile())
        return root;

    root.createDirectory();
    const HeldLock making (root.getChildFile (".making"));
    // This is checked again under the lock, because another process may have finished the locale
    // while this one waited.
    if (made.getChildFile ("LC_CTYPE").existsAsFile())
        return root;

    const auto work = root.getChildFile ("making-" + juce::String ((int) ::getpid()));
    // A folder left by an earlier process with the same pid is cleared first, so localedef writes
    // into an empty one.
    work.deleteRecursively();
    if (! work.createDirectory())
    {
        ADD_FAILURE() << "cannot make " << work.getFullPathName();
        return {};
    }

    const auto localedef = findProgram ("localedef");
    const auto output = work.getChildFile (localeName);
    SpawnedProcess localedefRun;
    if (localedef.empty()
        || ! localedefRun.start ({ localedef, "-i", "tr_TR", "-f", "UTF-8", output.getFullPathName().toStdString() }, {},
                                 SpawnedProcess::Errors::read))
    {
        ADD_FAILURE() << "localedef cannot be run (Debian's libc-bin and locales packages)";
        work.deleteRecursively();
        return {};
    }
    // localedef ends with 1 when it only warned; a run cut short leaves nothing to use.
    const bool ran = localedefRun.endWithin (120000) && localedefRun.exitedNormally() && localedefRun.exitCode() <= 1;

    // The rename moves the whole finished folder at once, so no process ever sees a half-made
    // locale. A failed rename is still accepted when the locale is already in place.
    if (! ran || ! output.getChildFile ("LC_CTYPE").existsAsFile())
        ADD_FAILURE() << "localedef made no tr_TR.UTF-8 (" << localedefRun.describeEnd() << "):\n" << localedefRun.output();
    else if (std::rename (output.getFullPathName().toRawUTF8(), made.getFullPathName().toRawUTF8()) != 0
             && ! made.getChildFile ("LC_CTYPE").existsAsFile())
        ADD_FAILURE() << "cannot move the locale to " << made.getFullPathName();

    // The work folder is removed on every path past its creation. An empty File tells the caller
    // that no locale is there.
    work.deleteRecursively();
    return made.getChildFile ("LC_CTYPE").existsAsFile() ? root : juce::File();
}

bool setTurkishLocale()
{
    // The empty name makes setlocale read LC_ALL and LOCPATH from the environment the parent gave;
    // nullptr means the locale could not be loaded.
    if (std::setlocale (LC_ALL, "") == nullptr)
    {
        ADD_FAILURE() << "setlocale (LC_ALL, \"\") refused " << localeName;
        return false;
    }
    // A locale that loaded but folds case as an English one fails here, before the test body runs.
    if (juce::CharacterFunctions::toUpperCase ('i') != 0x130 || juce::CharacterFunctions::toLowerCase ('I') != 0x131)
    {
        ADD_FAILURE() << "the locale does not fold case as a Turkish one";
        return false;
    }
    return true;
}
} // namespace

bool runsInTurkishLocale()
{
    // Only the exact value "1" marks a child; any other value takes the parent's path.
    if (const char* marker = std::getenv (childMarker); marker != nullptr && std::string (marker) == "1")
        return setTurkishLocale();

    const auto folder = localeFolder();
    // localeFolder has already recorded why it failed.
    if (folder == juce::File())
        return false;

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    SpawnedProcess child;
    if (! child.start ({ program.getFullPathName().toStdString(),
                         std::string ("--gtest_filter=") + test->test_suite_name() + "." + test->name() },
                       { std::string (childMarker) + "=1", "LOCPATH=" + folder.getFullPathName().toStdString(),
                         std::string ("LC_ALL=") + localeName },
                       SpawnedProcess::Errors::read))
    {
        ADD_FAILURE() << "cannot start " << program.getFullPathName();
        return false;
    }

    const bool ended = child.endWithin (120000);
    // A zero exit alone is not enough. A filter that matched nothing prints "[  PASSED  ] 0 tests"
    // and exits 0, which fails this substring check.
    const bool passed = ended && child.exitedNormally() && child.exitCode() == 0
                        && child.output().find ("[  PASSED  ] 1 test") != std::string::npos;
    EXPECT_TRUE (passed) << "in " << localeName << " the test " << child.describeEnd() << ":\n" << child.output();
    // The child's result is already recorded by EXPECT_TRUE; false only stops the parent's copy of
    // the test.
    return false;
}
} // namespace vesk::test
