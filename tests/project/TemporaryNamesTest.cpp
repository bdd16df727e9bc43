/*
 * Checks the names given to temporary files and folders, first from the helpers directly and then
 * as they appear during real saves and imports. The operations clean up after themselves, so the
 * fixture passes in a scripted file system that records the source and target of each move, and
 * the tests read the names from that list. One shared check takes a name apart and compares the
 * time in it with a start time, which a test must therefore read before it acts.
 */
#include "project/ProjectLibraryService.h"
#include "project/library/TemporaryNames.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/project/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// Splits "<prefix>-<hex>-<hex>" and checks both numbers; the first is the time the name was
// made: no earlier than the test's action started, and no later than now.
void expectTemporaryName(const juce::String& name, const std::string& prefix, juce::int64 startedMillis)
{
    const auto text = name.toStdString();
    ASSERT_TRUE(text.starts_with(prefix + "-")) << text;
    // The prefix is cut off before the search for a dash, because a prefix may hold one itself:
    // "archive-import-1a-2b" leaves "1a-2b", which splits into "1a" and "2b".
    const auto rest = text.substr(prefix.size() + 1);
    const auto dash = rest.find('-');
    ASSERT_NE(dash, std::string::npos) << text;
    const auto milliseconds = rest.substr(0, dash);
    EXPECT_TRUE(isLowerCaseHex(milliseconds)) << text;
    EXPECT_TRUE(isLowerCaseHex(rest.substr(dash + 1))) << text;
    // The first number is read back as milliseconds in base 16, so "ff" would be 255.
    const auto madeAt = std::stoll(milliseconds, nullptr, 16);
    EXPECT_GE(madeAt, startedMillis) << text;
    EXPECT_LE(madeAt, juce::Time::currentTimeMillis()) << text;
}

TEST(TemporaryNamesTest, HexadecimalHasNoLeadingZerosAndNegativesAreTwosComplement)
{
    EXPECT_EQ(lowerCaseHex(0), "0");
    EXPECT_EQ(lowerCaseHex(255), "ff");
    EXPECT_EQ(lowerCaseHex(0x18c2f00aa01), "18c2f00aa01");
    // Negative values show all 64 bits, hence sixteen digits; -2 differs from -1 only in the last
    // one.
    EXPECT_EQ(lowerCaseHex(-1), "ffffffffffffffff");
    EXPECT_EQ(lowerCaseHex(-2), "fffffffffffffffe");
}

TEST(TemporaryNamesTest, AChildIsNamedButNotCreated)
{
    nolk::test::TemporaryFolder temporary;
    const auto started = juce::Time::currentTimeMillis();
    const auto child = makeTemporaryChild(temporary.folder(), "~import");

    // On Unix-like systems juce::File takes a path that starts with a tilde for one in a home
    // directory, so a plain child lookup could land outside the parent.
    EXPECT_EQ(child.getParentDirectory(), temporary.folder()) << "a leading tilde stays part of the name";
    expectTemporaryName(child.getFileName(), "~import", started);
    EXPECT_FALSE(child.exists());
}

// The names of the folders an operation works in, seen at the moves that finish it.
class WorkNamesTest : public LibraryFixture
{
protected:
    std::shared_ptr<ScriptedFileSystem> recordingMoves()
    {
        auto files = std::make_shared<ScriptedFileSystem>();
        // Without an exchange, the save has to replace the target by separate moves, which the
        // hook below can see.
        files->exchangeSupported = false;
        // The hook writes into this fixture's list, so the file system must not be used after the
        // fixture is gone.
        files->beforeMove = [this](int, const juce::File& from, const juce::File& to) {
            moves.emplace_back(from, to);
            return true;
        };
        return files;
    }

    std::vector<std::pair<juce::File, juce::File>> moves;
};

TEST_F(WorkNamesTest, ASaveStagesBesideTheTargetAndBacksUpUnderTheTargetsName)
{
    // This first save runs before the recording file system exists, so its moves are not in the
    // count below.
    const auto target = savedPackage("Demo");

    const auto started = juce::Time::currentTimeMillis();
    const auto result = serviceWith(recordingMoves()).savePackage(ProjectDocument(projectNamed("Demo")), target, stagingRoot(), target);

    ASSERT_TRUE(result.ok) << result.message;
    // The three moves are target to backup, staging to target, and backup to a second staging
    // name. The old package leaves its place before the new one takes it.
    ASSERT_EQ(moves.size(), 3u);
    const auto backup = moves[0].second;
    EXPECT_EQ(moves[0].first, target);
    EXPECT_EQ(backup.getParentDirectory(), library());
    const auto backupName = backup.getFileName().toStdString();
    ASSERT_TRUE(backupName.starts_with("Demo.nolkstudio.backup-")) << backupName;
    // The prefix "Demo.nolkstudio.backup-" is 23 characters long, so the rest is a single
    // hexadecimal number, with no second part as in the staging names.
    EXPECT_TRUE(isLowerCaseHex(backupName.substr(23))) << backupName;

    const auto staging = moves[1].first;
    EXPECT_EQ(moves[1].second, target);
    EXPECT_EQ(staging.getParentDirectory(), library());
    expectTemporaryName(staging.getFileName(), "Demo.saving", started);

    // The backup goes under a staging name before it is removed.
    EXPECT_EQ(moves[2].first, backup);
    EXPECT_EQ(moves[2].second.getParentDirectory(), library());
    expectTemporaryName(moves[2].second.getFileName(), "Demo.saving", started);
}

TEST_F(WorkNamesTest, ImportsWorkInNamedFoldersOfTheOperationsFolder)
{
    const auto source = savedPackage("Demo");
    const auto archive = temporary.file("incoming/Demo.nolkstudio");
    ASSERT_TRUE(writeForgedZip(archive, { { "manifest.json", "{}" }, { "project.json", projectText(projectNamed("Beat")) } }));
    const auto library = serviceWith(recordingMoves());

    const auto started = juce::Time::currentTimeMillis();
    ASSERT_TRUE(library.importPackageDirectory(source).ok);
    ASSERT_TRUE(library.importArchiveFile(archive).ok);

    // Each import makes one move, from its work folder into the library, in the order of the two
    // calls.
    ASSERT_EQ(moves.size(), 2u);
    for (const auto& [from, prefix] : { std::pair { moves[0].first, "import" }, std::pair { moves[1].first, "archive-import" } })
    {
        // The moved package lies one level down, as operations/import-<hex>-<hex>/<package>, so
        // the generated name belongs to its parent and the operations folder comes above that.
        EXPECT_EQ(from.getParentDirectory().getParentDirectory(), operations());
        expectTemporaryName(from.getParentDirectory().getFileName(), prefix, started);
    }
}
} // namespace
