/*
 * Replaces a saved package with a new project and checks that, when a step fails or is cut off,
 * the old package or the new one can still be loaded. PackageSwapTest stores a project called Old,
 * saves New over the same path and asks by loading which one is there. A ScriptedFileSystem given
 * to the service refuses chosen steps, reports little free space or kills the process. The save
 * swaps two folders in one step where that is supported and otherwise renames the old one to a
 * backup name first; a later load or save brings such a backup back.
 */
#include "project/ProjectLibraryService.h"
#include "project/ProjectOperationFailures.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
std::vector<std::string> namesContaining(const juce::File& folder, const std::string& part)
{
    std::vector<std::string> found;

    for (const auto& name : entryNames(folder))
        if (name.find(part) != std::string::npos)
            found.push_back(name);

    return found;
}

bool isInside(const juce::File& file, const juce::File& folder)
{
    return file.isAChildOf(folder);
}

// The old package ("Old", with assets/old.wav) saved, then a new project saved over it.
class PackageSwapTest : public LibraryFixture
{
protected:
    juce::File target() const { return packageNamed("Demo"); }

    // An ASSERT that fails in here leaves this helper only; the test that called it carries on.
    void saveOldPackage()
    {
        ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/old.wav"), "OLD"));
        const auto result = service().savePackage(ProjectDocument(projectNamed("Old", "old.wav")), target(), stagingRoot(), target());
        ASSERT_TRUE(result.ok) << result.message;
        // With staging emptied, old.wav can reach the next save only from the package on disk.
        // That is what makes a later OLD proof that assets were carried over.
        stagingRoot().getChildFile("assets").deleteRecursively();
    }

    // Takes the service so that a test can pass one with a scripted file system; the target is
    // also the source, so the old package's assets are carried into its successor.
    ProjectOperationResult saveNewProject(const ProjectLibraryService& library) const
    {
        return library.savePackage(ProjectDocument(projectNamed("New", "old.wav")), target(), stagingRoot(), target());
    }

    // Loading also restores a lone backup and tidies leftovers, so this call can change the
    // library: snapshots and folder checks of the state before it have to come first. A failed
    // load gives its code in brackets, which cannot be taken for a project name used here.
    std::string loadedName() const
    {
        const auto result = service().loadPackage(target());
        return result.ok ? result.document.model().name() : "(" + result.code + ")";
    }
};

struct StepFailureCase
{
    std::string name;
    // The target is passed in because the fixture's temporary paths do not exist yet when the
    // cases are registered.
    std::function<void(ScriptedFileSystem&, const juce::File& target)> script;
    std::string code;
    std::string message;
};

void PrintTo(const StepFailureCase& c, std::ostream* out) { *out << c.name; }

class PackageSaveStepFailureTest : public PackageSwapTest, public testing::WithParamInterface<StepFailureCase> {};

TEST_P(PackageSaveStepFailureTest, LeavesTheOldPackageByteIdenticalAndNothingElse)
{
    saveOldPackage();
    const auto before = snapshotTree(library());
    auto files = std::make_shared<ScriptedFileSystem>();
    GetParam().script(*files, target());

    const auto result = saveNewProject(serviceWith(files));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "save");
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_TRUE(result.warnings.empty());
    // The whole library is compared, so a staging or backup folder left behind fails here too. The
    // load comes afterwards because it might tidy such a folder away.
    EXPECT_EQ(snapshotTree(library()), before);
    EXPECT_EQ(loadedName(), "Old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackageSaveStepFailureTest,
    testing::Values(
        StepFailureCase { "the old assets cannot be copied",
                          [](ScriptedFileSystem& files, const juce::File& target) {
                              files.refuseCopy = [target](const juce::File& source) { return isInside(source, target); };
                          },
                          "asset-copy-failed", "Could not preserve existing project assets." },
        StepFailureCase { "the manifest cannot be written",
                          [](ScriptedFileSystem& files, const juce::File&) {
                              files.refuseWrite = [](const juce::File& file) { return file.getFileName() == "manifest.json"; };
                          },
                          "manifest-write-failed", "Could not write the project manifest." },
        StepFailureCase { "project.json cannot be written",
                          [](ScriptedFileSystem& files, const juce::File&) {
                              files.refuseWrite = [](const juce::File& file) { return file.getFileName() == "project.json"; };
                          },
                          "project-write-failed", "Could not write project state." },
        // A full disk (or a file the volume cannot hold) is said as such, whichever step meets it.
        StepFailureCase { "the old assets meet a full disk",
                          [](ScriptedFileSystem& files, const juce::File& target) {
                              files.refuseCopy = [target](const juce::File& source) { return isInside(source, target); };
                              // The refusal is the same as in the first case; the error number
                              // alone turns asset-copy-failed into disk-full.
                              files.refusalError = ENOSPC;
                          },
                          "disk-full", "The disk is full: the project was not saved, and the project on disk was left as it was." },
        StepFailureCase { "project.json is too large for the volume",
                          [](ScriptedFileSystem& files, const juce::File&) {
                              files.refuseWrite = [](const juce::File& file) { return file.getFileName() == "project.json"; };
                              files.refusalError = EFBIG;
                          },
                          "disk-full", "The disk is full: the project was not saved, and the project on disk was left as it was." },
        StepFailureCase { "the volume has less room than the new package takes",
                          [](ScriptedFileSystem& files, const juce::File&) { files.reportedFreeBytes = 100; },
                          "disk-full", "The disk is full: the project was not saved, and the project on disk was left as it was." },
        StepFailureCase { "without a swap, the old package cannot be moved aside",
                          [](ScriptedFileSystem& files, const juce::File&) {
                              files.exchangeSupported = false;
                              // Moves are counted from 1, and returning false refuses one. The
                              // first renames the old package to its backup name, so refusing it
                              // leaves the target where it was.
                              files.beforeMove = [](int number, const juce::File&, const juce::File&) { return number != 1; };
                          },
                          "package-promote-failed", "Could not promote the saved project package." },
        StepFailureCase { "without a swap, the second rename fails",
                          [](ScriptedFileSystem& files, const juce::File&) {
                              files.exchangeSupported = false;
                              // Move 1 has put the old package aside when move 2, the new package
                              // going in, is refused. Move 3 is let through and renames the backup
                              // to the target, so the tree is identical again.
                              files.beforeMove = [](int number, const juce::File&, const juce::File&) { return number != 2; };
                          },
                          "package-promote-failed", "Could not promote the saved project package." }),
    [](const testing::TestParamInfo<StepFailureCase>& info) { return "case" + std::to_string(info.index); });

// The first save of a project on a volume without room for it writes nothing at all.
// A project whose document a load would not read back is not saved over the package that one does:
// the save says why before anything is written.
TEST_F(PackageSwapTest, AProjectTooLargeToLoadBackIsNotSavedAndSaysWhy)
{
    saveOldPackage();
    const auto before = snapshotTree(library());
    auto settings = options();
    // The bound is 65536 bytes and the name alone has 100000 characters, so the document exceeds
    // it whatever else it holds.
    settings.largestProjectTextBytes = 64 * 1024;

    const auto result = ProjectLibraryService(settings).savePackage(
        ProjectDocument(projectNamed(std::string(100000, 'N'), "old.wav")), target(), stagingRoot(), target());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "project-too-large");
    EXPECT_EQ(result.message, projectFailures::projectTooLargeToSave.message);
    EXPECT_TRUE(juce::String(result.message).startsWith("The project is too large to save: "));
    EXPECT_EQ(snapshotTree(library()), before);
    EXPECT_EQ(loadedName(), "Old");

    // Within the bound the same service saves.
    EXPECT_TRUE(ProjectLibraryService(settings).savePackage(ProjectDocument(projectNamed("New", "old.wav")), target(),
                                                            stagingRoot(), target()).ok);
}

TEST_F(PackageSwapTest, AFirstSaveWithoutRoomWritesNothing)
{
    auto files = std::make_shared<ScriptedFileSystem>();
    files->reportedFreeBytes = 100;

    const auto result = saveNewProject(serviceWith(files));

    EXPECT_EQ(result.code, "disk-full");
    EXPECT_EQ(result.message, "The disk is full: the project was not saved.");
    EXPECT_TRUE(entryNames(library()).empty());
    EXPECT_EQ(files->steps, 0) << "the free space is judged before anything is written";
}

// On a real volume of 4 MiB: a save whose new package does not fit is refused before it writes,
// and one that meets the full disk half way (another program filled it) hears ENOSPC from the
// kernel. Either way the old package stays byte for byte. Needs the right to mount a tmpfs.
TEST_F(PackageSwapTest, ASaveOnAFullVolumeLeavesTheOldPackageAsItWas)
{
    // The folder is the mount point, so it has to exist before the mount; the old package is saved
    // after it, or the mount would hide it.
    ASSERT_TRUE(library().createDirectory().wasOk());
    if (::geteuid() != 0
        || ::mount("tmpfs", library().getFullPathName().toRawUTF8(), "tmpfs", 0, "size=4m,mode=0755") != 0)
        GTEST_SKIP() << "no small volume can be mounted here";
    // Detaches the volume on every way out of the test, a failed ASSERT included; otherwise the
    // fixture's temporary folder would still hold a mount. MNT_DETACH works even if a file in it
    // is still open.
    struct Unmount
    {
        juce::File folder;
        ~Unmount() { ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH); }
    } unmount { library() };

    saveOldPackage();
    ASSERT_TRUE(writeBytes(target().getChildFile("assets/take.wav"), std::string(1800 * 1024, 't')));
    const auto before = snapshotTree(library());
    const std::string diskFull = "The disk is full: the project was not saved, and the project on disk was left as it was.";

    // The new package would need another 1.8 MiB beside the old one, with 2.2 MiB free.
    ASSERT_TRUE(writeBytes(library().getChildFile("filler"), std::string(1024 * 1024, 'f')));
    // Of 4096 KiB, take.wav uses 1800 and the filler 1024, which leaves at most 1272 KiB. The new
    // package needs a second take.wav of 1800 KiB, so the check of the free space refuses it.
    const auto refused = saveNewProject(service());
    EXPECT_EQ(refused.code, "disk-full");
    EXPECT_EQ(refused.message, diskFull);
    ASSERT_TRUE(library().getChildFile("filler").deleteFile());
    EXPECT_EQ(snapshotTree(library()), before);

    // With room at the check, a filler takes it all once the copy has begun.
    auto files = std::make_shared<ScriptedFileSystem>();
    // At the check up to 4096 - 1800 = 2296 KiB are free, enough for the 1800 KiB copy; the hook
    // then uses up the room at the first copy step. Later copy steps find the filler there and do
    // not write it again.
    files->atStep = [&](const ScriptedFileSystem::Step& step) {
        if (step.kind == "copy" && ! library().getChildFile("filler").exists())
        {
            juce::FileOutputStream filler(library().getChildFile("filler"));
            const std::string block(65536, 'f');
            while (filler.write(block.data(), block.size()) && filler.getStatus().wasOk())
                filler.flush();
        }
    };
    const auto interrupted = saveNewProject(serviceWith(files));
    EXPECT_EQ(interrupted.code, "disk-full");
    EXPECT_EQ(interrupted.message, diskFull);
    ASSERT_TRUE(library().getChildFile("filler").deleteFile());
    EXPECT_EQ(snapshotTree(library()), before);
    EXPECT_EQ(loadedName(), "Old");
}

TEST_F(PackageSwapTest, AFailingSwapIsReportedAndChangesNothing)
{
    saveOldPackage();
    const auto before = snapshotTree(library());

    // A swap refused by the file system for another reason than lack of support.
    struct RefusingSwap : ScriptedFileSystem
    {
        // A failed swap is not the same as an unsupported one: a save that fell back to renaming
        // here would succeed, since no script refuses its moves, and the test would fail.
        ExchangeOutcome exchange(const juce::File&, const juce::File&) const override { return ExchangeOutcome::failed; }
    };

    const auto result = saveNewProject(serviceWith(std::make_shared<RefusingSwap>()));

    EXPECT_EQ(result.code, "package-promote-failed");
    EXPECT_EQ(snapshotTree(library()), before);
}

TEST_F(PackageSwapTest, BothWaysOfSwappingGiveTheSameNewPackage)
{
    for (const bool exchangeSupported : { true, false })
    {
        // In the second round this replaces the New left by the first, so both rounds start from
        // Old.
        saveOldPackage();
        auto files = std::make_shared<ScriptedFileSystem>();
        files->exchangeSupported = exchangeSupported;

        const auto result = saveNewProject(serviceWith(files));

        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(files->exchanges, exchangeSupported ? 1 : 0);
        // Without the swap: aside, in, and the backup renamed to a staging name to be removed.
        EXPECT_EQ(files->moves, exchangeSupported ? 0 : 3);
        // Without the swap, the backup takes a staging name before it is removed, so a removal cut
        // short leaves half a folder under a name that recovery does not restore, not under one it
        // might pick.
        EXPECT_EQ(files->removals, 1);
        EXPECT_EQ(loadedName(), "New");
        EXPECT_EQ(readBytes(target().getChildFile("assets/old.wav")), "OLD");
        EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
    }
}

TEST_F(PackageSwapTest, AFailedMoveBackNamesTheKeptBackupWhichTheNextLoadRestores)
{
    saveOldPackage();
    const auto oldPackage = snapshotTree(target());
    auto files = std::make_shared<ScriptedFileSystem>();
    files->exchangeSupported = false;
    // Only move 1 succeeds: the old package goes aside, then the new one fails to go in and the
    // old one fails to come back. The target is missing and the backup holds the old content.
    files->beforeMove = [](int number, const juce::File&, const juce::File&) { return number == 1; };

    const auto result = saveNewProject(serviceWith(files));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "package-promote-failed");
    EXPECT_EQ(result.message, "Could not promote the saved project package.");
    const auto backups = namesContaining(library(), "Demo.nolkstudio.backup-");
    ASSERT_EQ(backups.size(), 1u);
    const auto backup = library().getChildFile(backups.front());
    EXPECT_EQ(result.packageLocation, backup);
    EXPECT_EQ(result.warnings,
              std::vector<std::string> { "The previous project package was kept at: " + backup.getFullPathName().toStdString() });
    EXPECT_FALSE(target().exists());
    EXPECT_EQ(snapshotTree(backup), oldPackage);
    EXPECT_TRUE(namesContaining(library(), ".saving-").empty());

    EXPECT_EQ(loadedName(), "Old");
    EXPECT_EQ(snapshotTree(target()), oldPackage);
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
}

TEST_F(PackageSwapTest, ALoneBackupIsRestoredBeforeALoad)
{
    saveOldPackage();
    ASSERT_TRUE(target().moveFileTo(library().getChildFile("Demo.nolkstudio.backup-18c2f00aa01")));

    EXPECT_EQ(loadedName(), "Old");
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
}

TEST_F(PackageSwapTest, ALoneBackupIsRestoredBeforeASaveCarriesItsAssets)
{
    saveOldPackage();
    ASSERT_TRUE(target().moveFileTo(library().getChildFile("Demo.nolkstudio.backup-18c2f00aa01")));

    const auto result = saveNewProject(service());

    ASSERT_TRUE(result.ok) << result.message;
    // Staging has no old.wav, so OLD and the absence of a warning show that the backup was back in
    // place before the save read its source.
    EXPECT_EQ(readBytes(target().getChildFile("assets/old.wav")), "OLD");
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
}

// Backups and the package as earlier versions left them after kills: a backup half removed
// while a later save was killed between its renames. Recovery brings back the newest
// complete backup, whichever of them was half removed, and then removes the rest.
struct BackupChoiceCase
{
    std::string name;
    bool olderComplete;
    bool newerComplete;
    std::string restored;
};

void PrintTo(const BackupChoiceCase& c, std::ostream* out) { *out << c.name; }

class BackupChoiceTest : public PackageSwapTest, public testing::WithParamInterface<BackupChoiceCase> {};

TEST_P(BackupChoiceTest, TheNewestCompleteBackupComesBackAndTheOthersGo)
{
    const auto& c = GetParam();
    saveOldPackage();
    const auto older = library().getChildFile("Demo.nolkstudio.backup-18c2f00aa01");
    const auto newer = library().getChildFile("Demo.nolkstudio.backup-18c2f00aa02");
    // Copied first and moved second: once the target has moved there would be nothing left to
    // copy, and the missing target is what makes the load look for a backup.
    ASSERT_TRUE(target().copyDirectoryTo(older));
    writeBytes(older.getChildFile("project.json"), projectText(projectNamed("Older", "old.wav")));
    ASSERT_TRUE(target().moveFileTo(newer));
    writeBytes(newer.getChildFile("project.json"), projectText(projectNamed("Newer", "old.wav")));

    // Half removed: the sample went first.
    if (! c.olderComplete)
    {
        ASSERT_TRUE(older.getChildFile("assets/old.wav").deleteFile());
    }
    if (! c.newerComplete)
    {
        ASSERT_TRUE(newer.getChildFile("assets/old.wav").deleteFile());
    }

    EXPECT_EQ(loadedName(), c.restored);
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
}

// In the third case the newest backup, ending in 02, lacks old.wav, so the one ending in 01 is
// restored and Older is loaded. In the fourth neither is complete, and the newest one wins again.
INSTANTIATE_TEST_SUITE_P(Cases, BackupChoiceTest,
                         testing::Values(BackupChoiceCase { "both complete", true, true, "Newer" },
                                         BackupChoiceCase { "the older half removed", false, true, "Newer" },
                                         BackupChoiceCase { "the newer half removed", true, false, "Older" },
                                         // The sample may be missing in every copy: the newest that reads.
                                         BackupChoiceCase { "both lack the sample", false, false, "Newer" }),
                         [](const testing::TestParamInfo<BackupChoiceCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(PackageSwapTest, ABackupWithoutProjectJsonIsNeverRestored)
{
    saveOldPackage();
    const auto backup = library().getChildFile("Demo.nolkstudio.backup-18c2f00aa01");
    ASSERT_TRUE(target().moveFileTo(backup));
    ASSERT_TRUE(backup.getChildFile("project.json").deleteFile());

    // The load fails as it does when no backup exists at all, and the backup it could not use is
    // kept, not removed.
    EXPECT_EQ(loadedName(), "(not-package-directory)");
    EXPECT_EQ(namesContaining(library(), ".backup-").size(), 1u);
}

// Nothing is removed while the package is missing: a staging folder may hold the only copy.
TEST_F(PackageSwapTest, LeftoversStayWhileThePackageIsMissing)
{
    saveOldPackage();
    // A staging name drops the .nolkstudio that a backup name keeps. The folder here holds a whole
    // package, yet it is neither restored nor removed.
    ASSERT_TRUE(target().moveFileTo(library().getChildFile("Demo.saving-18c2f00aa01-5")));

    EXPECT_EQ(loadedName(), "(not-package-directory)");
    EXPECT_EQ(namesContaining(library(), ".saving-").size(), 1u);
}

// Only names a save makes are tidied; lookalikes of other packages or of users stay.
TEST_F(PackageSwapTest, RecoveryTouchesOnlyThisPackagesStagingAndBackupFolders)
{
    saveOldPackage();
    // Each lookalike misses the pattern in one way: another package's title, a suffix of the wrong
    // form, the second part absent, or a letter after it. Demo.nolkstudio is listed because the
    // live package has to survive too.
    const std::vector<std::string> kept { "Demo (2).saving-18c2f00aa01-5", "Demo.nolkstudio",
                                          "Demo.nolkstudio.backup-copy", "Demo.saving-18c2f00aa01",
                                          "Demo.saving-18c2f00aa01-5x", "Other.nolkstudio.backup-18c2f00aa01" };

    for (const auto& name : kept)
    {
        if (name != "Demo.nolkstudio")
        {
            ASSERT_TRUE(library().getChildFile(name).createDirectory().wasOk());
        }
    }

    ASSERT_TRUE(library().getChildFile("Demo.saving-18c2f00aa01-5").createDirectory().wasOk());
    ASSERT_TRUE(target().copyDirectoryTo(library().getChildFile("Demo.nolkstudio.backup-18c2f00aa01")));
    // A link with a staging name is no folder of a save.
    ASSERT_TRUE(makeLink(library().getChildFile("Demo.saving-18c2f00aa02-6"), outside()));
    // Until now the link pointed to nothing; with the folder there, a check that follows links
    // would take it for a staging folder.
    ASSERT_TRUE(outside().createDirectory().wasOk());

    EXPECT_EQ(loadedName(), "Old");

    auto expected = kept;
    expected.push_back("Demo.saving-18c2f00aa02-6");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entryNames(library()), expected);
}

TEST_F(PackageSwapTest, AnOtherwiseNamedSiblingIsNoBackup)
{
    saveOldPackage();
    // The folder holds a complete package and the target is missing, but the suffix is not one a
    // save gives, so the folder is not used.
    ASSERT_TRUE(target().moveFileTo(library().getChildFile("Demo.nolkstudio.backup-copy")));

    EXPECT_EQ(loadedName(), "(not-package-directory)");
}

// The process is killed at a chosen moment of the swap, as a crash or power cut would stop
// it; whatever the moment, the next load finds a whole package.
struct KillCase
{
    std::string name;
    bool exchangeSupported;
    int killBeforeMove; // 0: never
    bool killAfterExchange;
    bool onlyBackupLeft;  // the target is gone and its old content lies under a backup name
    std::string projectOnDisk;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest runs suites whose names end in DeathTest before the others, so that their child
// processes are forked before other tests can have started threads. Keep the ending if the class
// is renamed.
class PackageSwapDeathTest : public PackageSwapTest, public testing::WithParamInterface<KillCase> {};

TEST_P(PackageSwapDeathTest, AnInterruptedSaveLeavesTheOldOrTheNewPackage)
{
    saveOldPackage();
    const auto& c = GetParam();

    // The save runs in a child process, so the parent sees only what it left on disk. SIGKILL lets
    // no destructor or error path run, much as a crash would. A save that is not interrupted
    // reaches _Exit(0), which is no death by signal and fails the case, so a kill that was missed
    // cannot pass unnoticed.
    EXPECT_EXIT(
        {
            auto files = std::make_shared<ScriptedFileSystem>();
            files->exchangeSupported = c.exchangeSupported;
            files->beforeMove = [&c](int number, const juce::File&, const juce::File&) {
                // Moves count from 1, so 0 never matches. The kill comes before the move, so with
                // 2 the first rename is done and the second is not.
                if (number == c.killBeforeMove)
                    ::kill(::getpid(), SIGKILL);
                return true;
            };
            files->afterExchange = [&c] {
                // The swap is done by now: the target holds New and the old content has yet to be
                // removed, which is why no backup is expected.
                if (c.killAfterExchange)
                    ::kill(::getpid(), SIGKILL);
            };
            saveNewProject(serviceWith(files));
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");

    const auto backups = namesContaining(library(), ".backup-");
    EXPECT_EQ(target().exists(), ! c.onlyBackupLeft);
    ASSERT_EQ(backups.size(), c.onlyBackupLeft ? 1u : 0u);
    const auto onDisk = c.onlyBackupLeft ? library().getChildFile(backups.front()) : target();
    // Reads the folder where it lies. A load of the target would first rename the backup back and
    // so hide the state the kill left.
    EXPECT_EQ(service().validatePackage(onDisk, "inspect").document.model().name(), c.projectOnDisk);

    // The next save finds the package whole (restoring it first if need be) and carries its
    // assets on.
    const auto next = service().savePackage(ProjectDocument(projectNamed("Next")), target(), stagingRoot(), target());
    ASSERT_TRUE(next.ok) << next.message;
    // Next does not refer to old.wav and staging is empty, so the sample comes from the package
    // the killed save left.
    EXPECT_EQ(readBytes(target().getChildFile("assets/old.wav")), "OLD");
    EXPECT_TRUE(namesContaining(library(), ".backup-").empty());
    EXPECT_EQ(loadedName(), "Next");
}

INSTANTIATE_TEST_SUITE_P(Cases, PackageSwapDeathTest,
                         testing::Values(KillCase { "before the old package moves aside", false, 1, false, false, "Old" },
                                         KillCase { "between the two renames", false, 2, false, true, "Old" },
                                         KillCase { "right after the swap", true, 0, true, false, "New" }),
                         [](const testing::TestParamInfo<KillCase>& info) { return "case" + std::to_string(info.index); });
} // namespace
