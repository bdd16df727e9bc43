#include "project/ProjectLibraryService.h"
#include "tests/project/KilledSaveCampaign.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// Saves run in a child process that is killed at a seeded step of the file-system seam: in
// the middle of a copy or a removal, or just before a rename. The seed fixes every kill, so
// a failure can be replayed.
class KilledSaveTest : public LibraryFixture
{
protected:
    static constexpr unsigned seed = 34;

    VersionedPackage package { library(), stagingRoot(), 6, 4096 };

    void SetUp() override { ASSERT_TRUE(package.createFirstVersion(service())); }

    std::shared_ptr<ScriptedFileSystem> fileSystem(bool exchangeSupported) const
    {
        auto files = std::make_shared<ScriptedFileSystem>();
        files->exchangeSupported = exchangeSupported;
        return files;
    }

    // The number of seam steps of one whole save, counted on a save that then stands as the
    // package's content (version `number`).
    int stepsOfOneSave(bool exchangeSupported, int number) const
    {
        const auto files = fileSystem(exchangeSupported);
        EXPECT_TRUE(package.save(serviceWith(files), number).ok);
        return files->steps;
    }

    // Saves version `number` in a child process that dies at `killStep`, or between the two
    // renames of the swap when `killStep` is 0.
    ChildEnd killedSave(bool exchangeSupported, int number, int killStep) const
    {
        return runInChildProcess([&] {
            auto files = fileSystem(exchangeSupported);
            const auto target = package.target();

            if (killStep > 0)
                files->atStep = killAtStep(killStep);
            else
                files->atStep = [target](const ScriptedFileSystem::Step& step) {
                    if (isSecondRenameOfSwap(step, target))
                        killAtStep(step.number)(step);
                };

            package.save(serviceWith(files), number);
        });
    }
};

TEST_F(KilledSaveTest, FiftyKilledSavesThenOneOpenLeaveNoStagingFolderAndTheOldOrNewContent)
{
    // Six copies, two writes, the exchange and the removal of the old content.
    const int steps = stepsOfOneSave(true, 1);
    ASSERT_EQ(steps, 10);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killStep(1, steps);
    int killed = 0;

    for (int number = 2; number < 52; ++number)
        if (killedSave(true, number, killStep(random)) == ChildEnd::killed)
            ++killed;

    EXPECT_EQ(killed, 50);
    EXPECT_GT(leftoverFoldersBeside(package.target()).staging, 0) << "the kills left nothing to tidy";

    const auto opened = package.open(service());

    ASSERT_TRUE(opened.loaded) << opened.failure;
    EXPECT_GE(opened.version, 1);
    EXPECT_LE(opened.version, 51);
    EXPECT_TRUE(opened.assetsIntact);
    const auto leftovers = leftoverFoldersBeside(package.target());
    EXPECT_EQ(leftovers.staging, 0);
    EXPECT_EQ(leftovers.backups, 0);
}

// Without a swap in one step, as on vfat, exFAT and network shares; every tenth kill falls
// between the two renames, when the package exists only under its backup name.
TEST_F(KilledSaveTest, WithoutExchangeEveryOpenAfterAKillFindsTheOldOrTheNewContent)
{
    const int steps = stepsOfOneSave(false, 1);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killStep(1, steps);
    int onDisk = 1;
    int lost = 0;
    int corrupt = 0;
    int betweenRenames = 0;

    for (int number = 2; number < 62; ++number)
    {
        const bool betweenTheRenames = number % 10 == 0;
        betweenRenames += betweenTheRenames ? 1 : 0;
        ASSERT_EQ(killedSave(false, number, betweenTheRenames ? 0 : killStep(random)), ChildEnd::killed) << number;

        const auto opened = package.open(service());

        if (! opened.loaded)
            ++lost;
        else if (! opened.assetsIntact || (opened.version != onDisk && opened.version != number))
            ++corrupt;
        else
            onDisk = opened.version;

        const auto leftovers = leftoverFoldersBeside(package.target());
        EXPECT_EQ(leftovers.staging + leftovers.backups, 0) << "after killed save " << number;
    }

    EXPECT_EQ(betweenRenames, 6);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(corrupt, 0);
}

// Saves that leave out of the new package the files nothing names any more, killed at seeded
// steps: in the middle of a copy, a write, the swap or the removal of the old package with the
// files left out. Whatever the next open finds, every file the opened version names is there
// with its bytes; and a save that completes leaves exactly the named files.
TEST_F(KilledSaveTest, KillsDuringTheCleanUpOfUnnamedFilesLoseNoFileTheOpenedVersionNames)
{
    RollingAssetsPackage rolling { library(), stagingRoot().getSiblingFile("rolling-staging"), 4096 };
    ASSERT_TRUE(rolling.createFirstVersion(service()));
    // The seam steps of one whole save in each mode, counted on saves that then stand.
    int steps[2] = { 0, 0 };
    for (const bool exchange : { true, false })
    {
        auto counting = fileSystem(exchange);
        ASSERT_TRUE(rolling.save(serviceWith(counting), exchange ? 1 : 2).ok);
        steps[exchange ? 1 : 0] = counting->steps;
    }
    ASSERT_GE(steps[1], 6) << "carried copies, two writes, the swap and the removal";
    std::mt19937 random(seed);
    int onDisk = 2;
    int killed = 0;

    for (int number = 3; number < 43; ++number)
    {
        const bool exchange = number % 2 == 0;
        const bool betweenTheRenames = ! exchange && number % 10 == 5;
        const int killStep = std::uniform_int_distribution<int>(1, steps[exchange ? 1 : 0])(random);
        const auto end = runInChildProcess([&] {
            auto files = fileSystem(exchange);
            const auto target = rolling.target();
            if (betweenTheRenames)
                files->atStep = [target](const ScriptedFileSystem::Step& step) {
                    if (isSecondRenameOfSwap(step, target))
                        killAtStep(step.number)(step);
                };
            else
                files->atStep = killAtStep(killStep);
            rolling.save(serviceWith(files), number);
        });
        killed += end == ChildEnd::killed ? 1 : 0;

        const auto opened = rolling.open(service());
        ASSERT_TRUE(opened.loaded) << number << ": " << opened.failure;
        EXPECT_TRUE(opened.version == onDisk || opened.version == number) << number << " opened " << opened.version;
        EXPECT_TRUE(opened.assetsIntact) << "after killed save " << number << " version " << opened.version;
        onDisk = opened.version;
        const auto leftovers = leftoverFoldersBeside(rolling.target());
        EXPECT_EQ(leftovers.staging + leftovers.backups, 0) << "after killed save " << number;
    }
    EXPECT_GE(killed, 35) << "a package left behind by a kill has fewer files to carry, so a late step may not come";

    ASSERT_TRUE(rolling.save(service(), 43).ok);
    const auto last = rolling.open(service());
    EXPECT_EQ(last.version, 43);
    EXPECT_TRUE(last.assetsIntact);
    EXPECT_EQ(last.assetFiles, RollingAssetsPackage::window) << "the files nothing names went";
}

// A save of this process is running: its staging folder is held, and recovery leaves it
// alone until the save is over.
TEST_F(KilledSaveTest, RecoveryLeavesTheFoldersOfARunningSaveAlone)
{
    int stagingFoldersSeen = -1;
    auto files = fileSystem(true);
    const auto target = package.target();
    const auto library = service();

    files->atStep = [&](const ScriptedFileSystem::Step& step) {
        // A load in the middle of the save, right before the swap.
        if (step.kind == "exchange")
        {
            EXPECT_TRUE(library.loadPackage(target).ok);
            stagingFoldersSeen = leftoverFoldersBeside(target).staging;
        }
    };

    ASSERT_TRUE(package.save(serviceWith(files), 1).ok);
    EXPECT_EQ(stagingFoldersSeen, 1);
    EXPECT_EQ(package.open(service()).version, 1);
}

// Another process saving: its folders are held by its lock, which goes when it dies.
TEST_F(KilledSaveTest, AStagingFolderIsRemovedOnlyOnceTheProcessThatHeldItIsGone)
{
    int pipeToParent[2];
    ASSERT_EQ(::pipe(pipeToParent), 0);
    const auto target = package.target();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);

    if (child == 0)
    {
        // Stops for good just before its swap, with its staging folder complete and held.
        auto files = fileSystem(true);
        files->atStep = [&](const ScriptedFileSystem::Step& step) {
            if (step.kind == "exchange")
            {
                const char ready = 1;
                [[maybe_unused]] const auto written = ::write(pipeToParent[1], &ready, 1);
                ::pause();
            }
        };
        package.save(serviceWith(files), 1);
        std::_Exit(0);
    }

    char ready = 0;
    ASSERT_EQ(::read(pipeToParent[0], &ready, 1), 1);
    ::close(pipeToParent[0]);
    ::close(pipeToParent[1]);

    EXPECT_EQ(package.open(service()).version, 0);
    EXPECT_EQ(leftoverFoldersBeside(target).staging, 1);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_EQ(package.open(service()).version, 0);
    EXPECT_EQ(leftoverFoldersBeside(target).staging, 0);
}
} // namespace
