#include "tests/fuzz/FuzzReaders.h"
#include "tests/instrument/AudioFixtures.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

// Every input that crashed, hung or faulted a reader under the fuzz harness stays here as a case:
// tests/fuzz/cases/<reader>/, each fed to its reader again, which must read it or refuse it with a
// reason, in this process and without a fault.
namespace vesk::fuzz
{
namespace
{
struct Case
{
    Reader reader;
    juce::File file;
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.file.getFullPathName();
}

std::vector<Case> keptCases()
{
    std::vector<Case> cases;
    const auto folder = juce::File (QUELIX_SOURCE_DIR).getChildFile ("tests/fuzz/cases");
    for (const auto& info : allReaders())
    {
        auto files = folder.getChildFile (info.name).findChildFiles (juce::File::findFiles, false, "*");
        files.sort();
        for (const auto& file : files)
            cases.push_back ({ info.reader, file });
    }
    return cases;
}

struct FuzzCases : ::testing::TestWithParam<Case>
{
    static void SetUpTestSuite()
    {
        temp = std::make_unique<testing::TempFolder>();
        fixture = std::make_unique<ReaderFixture> (temp->file ("fixture"));
    }

    static void TearDownTestSuite()
    {
        fixture.reset();
        temp.reset();
    }

    static inline std::unique_ptr<testing::TempFolder> temp;
    static inline std::unique_ptr<ReaderFixture> fixture;
};

TEST_P (FuzzCases, ReadOrRefusedWithAReason)
{
    const auto& c = GetParam();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (c.file.loadFileAsData (bytes));

    const auto outcome = fixture->feed (c.reader, bytes.getData(), bytes.getSize());
    test::pumpPending();

    EXPECT_NE (outcome.kind, Outcome::Kind::fault) << outcome.detail;
    if (outcome.kind == Outcome::Kind::refused)
    {
        EXPECT_TRUE (outcome.detail.isNotEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Kept, FuzzCases, ::testing::ValuesIn (keptCases()), [] (const auto& info) {
    auto name = juce::String (infoOf (info.param.reader).name) + "_" + info.param.file.getFileNameWithoutExtension();
    return name.replaceCharacter ('-', '_').retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
});
} // namespace
} // namespace vesk::fuzz
