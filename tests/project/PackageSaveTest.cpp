/*
 * Saves projects into a temporary library and checks the result object, the stored bytes and the
 * folders left behind. Each save names a target, a staging folder with new assets and a source
 * package whose files are carried over; the source may be the target itself, another package or
 * none. The document is read back after it is written, so a project the constructor accepts can
 * still be refused at that point. The tests of such projects snapshot the library before and after
 * the save to show that the old package survives.
 */
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;
using nolk::domain::MixerChannelState;
using nolk::domain::PadTrackMixState;

namespace
{
// The manifest ends its lines in CRLF and indents by two spaces; its five lines take 3 + 33 + 21 +
// 20 + 3 = 80 bytes, the size the first test checks.
const std::string expectedManifest = "{\r\n"
                                     "  \"kind\": \"nolkstudio-package\",\r\n"
                                     "  \"formatMajor\": 0,\r\n"
                                     "  \"formatMinor\": 8\r\n"
                                     "}\r\n";
const std::string missingAssetWarning = "Referenced audio sample asset is missing from the project package.";

// Names in the library that only a save in progress, or a broken one, leaves.
std::vector<std::string> leftoverWorkNames(const juce::File& library)
{
    std::vector<std::string> leftovers;

    for (const auto& name : entryNames(library))
        if (name.find(".saving-") != std::string::npos || name.find(".backup-") != std::string::npos)
            leftovers.push_back(name);

    return leftovers;
}

// A pad mix the reader's constructor accepts but no stored project may hold.
nolk::domain::ProjectModel projectWithLoudPad(const std::string& name)
{
    auto project = projectNamed(name);
    auto& pad = project.groups()[0].padTracks()[0];
    // The new pad is built completely from the old one's values before the assignment overwrites
    // it, so reading the pad on the right is still valid.
    pad = nolk::domain::PadTrackModel(pad.id(), nolk::domain::PadSlotIndex { pad.slotIndex() }, pad.metadata(), pad.source(),
                                      PadTrackMixState { 13.0, 0.0, 0.0, 0.0, false, false, {} }, pad.insertChain(), {}, {});
    return project;
}

class PackageSaveTest : public LibraryFixture {};

TEST_F(PackageSaveTest, FirstSaveCreatesTheLibraryThePackageAndItsFolders)
{
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "KICK"));
    const auto target = packageNamed("Demo");
    const auto project = projectNamed("Demo", "kick.wav");
    // The test proves nothing about creating the library unless the folder is absent before the
    // save.
    ASSERT_FALSE(library().exists());

    const auto result = service().savePackage(ProjectDocument(project), target, stagingRoot(), target);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.operation, "save");
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, "Project package is valid.");
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.packageLocation, target);
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not two whole project
    // texts.
    EXPECT_TRUE(projectText(result.document.model()) == projectText(project)) << "the document is the one read back";

    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "Demo.nolkstudio" });
    EXPECT_EQ(entryNames(target), (std::vector<std::string> { "assets", "manifest.json", "previews", "project.json", "renders" }));
    EXPECT_EQ(readBytes(target.getChildFile("assets/kick.wav")), "KICK");

    const auto manifest = readBytes(target.getChildFile("manifest.json"));
    EXPECT_EQ(manifest.size(), 80u);
    EXPECT_EQ(manifest, expectedManifest);

    const auto stored = readBytes(target.getChildFile("project.json"));
    EXPECT_TRUE(stored == projectText(project)) << "one line, no byte-order mark";
}

TEST_F(PackageSaveTest, LoadingTheSavedPackageGivesTheSameProject)
{
    const auto target = savedPackage("Demo");
    const auto result = service().loadPackage(target);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.message, "Project package is valid.");
    EXPECT_EQ(result.packageLocation, target);
    EXPECT_TRUE(projectText(result.document.model()) == projectText(projectNamed("Demo")));
}

TEST_F(PackageSaveTest, ResaveKeepsEveryCarriedFileAndAddsOnlyNewStagedNames)
{
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "OLD KICK"));
    const auto target = savedPackage("Demo", "kick.wav");
    ASSERT_TRUE(writeBytes(target.getChildFile("previews/cover.png"), "PNG"));
    ASSERT_TRUE(writeBytes(target.getChildFile("renders/mix.wav"), "MIX"));
    ASSERT_TRUE(writeBytes(target.getChildFile("assets/takes/.hidden.wav"), "HIDDEN"));
    // The package already holds OLD KICK from the save above; staging now offers other bytes under
    // the same name, so the resave has to choose.
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "NEW KICK"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/snare.wav"), "SNARE"));

    // The new project refers to snare.wav alone. The old kick, the hidden take, the cover and the
    // mix stay because a save carries files by their presence in the source package, not by
    // reference.
    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo 2", "snare.wav")), target, stagingRoot(), target);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(readBytes(target.getChildFile("assets/kick.wav")), "OLD KICK") << "a staged name already taken is skipped";
    EXPECT_EQ(readBytes(target.getChildFile("assets/snare.wav")), "SNARE");
    EXPECT_EQ(readBytes(target.getChildFile("assets/takes/.hidden.wav")), "HIDDEN");
    EXPECT_EQ(readBytes(target.getChildFile("previews/cover.png")), "PNG");
    EXPECT_EQ(readBytes(target.getChildFile("renders/mix.wav")), "MIX");
    EXPECT_EQ(service().loadPackage(target).document.model().name(), "Demo 2");
    EXPECT_TRUE(leftoverWorkNames(library()).empty());
}

TEST_F(PackageSaveTest, SaveAsCarriesTheSourcePackageIntoANewTarget)
{
    const auto source = savedPackage("Demo");
    ASSERT_TRUE(writeBytes(source.getChildFile("assets/loop.wav"), "LOOP"));
    // Demo is taken by the source package, so the next name offered is Demo (2).
    const auto target = ProjectLibraryService::uniquePackageLocation(library(), "Demo");

    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo", "loop.wav")), target, stagingRoot(), source);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(target, packageNamed("Demo (2)"));
    EXPECT_EQ(readBytes(target.getChildFile("assets/loop.wav")), "LOOP");
    EXPECT_EQ(readBytes(source.getChildFile("assets/loop.wav")), "LOOP") << "the source stays as it was";
}

TEST_F(PackageSaveTest, AMissingReferencedFileStillSavesWithAWarning)
{
    const auto target = packageNamed("Demo");
    // The empty source means no package to carry from, and staging holds no missing.wav either, so
    // the file is found nowhere; that is a warning and not a failure.
    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo", "missing.wav")), target, stagingRoot(), {});

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Project package is valid.");
    EXPECT_EQ(result.warnings, std::vector<std::string> { missingAssetWarning });
    EXPECT_TRUE(target.isDirectory());
}

struct InvalidProjectCase
{
    std::string name;
    // A function and not a finished model, so the project is built when the test body calls it and
    // not when the cases are registered.
    std::function<nolk::domain::ProjectModel()> project;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const InvalidProjectCase& c, std::ostream* out) { *out << c.name; }

class InvalidProjectSaveTest : public LibraryFixture, public testing::WithParamInterface<InvalidProjectCase> {};

TEST_P(InvalidProjectSaveTest, IsReadBackRefusedAndLeavesTheOldPackageUntouched)
{
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "KICK"));
    const auto target = savedPackage("Demo", "kick.wav");
    const auto before = snapshotTree(library());

    const auto result = service().savePackage(ProjectDocument(GetParam().project()), target, stagingRoot(), target);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "save");
    // A document refused when it is read back gives an empty code; the message alone tells the
    // reason.
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, GetParam().message);
    // Comparing the whole library and not just the target also catches a work folder the refused
    // save left beside it.
    EXPECT_EQ(snapshotTree(library()), before);
}

// Test names may hold only letters, digits and underscores, so the generator uses the index; the
// readable names reach the output through PrintTo.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidProjectSaveTest,
    testing::Values(InvalidProjectCase { "pad mix at 13 dB", [] { return projectWithLoudPad("Loud"); },
                                         "Pad Track mix state is outside safe bounds." },
                    InvalidProjectCase { "two errors: the last one's message",
                                         [] {
                                             auto project = projectWithLoudPad("Loud");
                                             project.setMasterMixState(MixerChannelState {});
                                             auto loudMaster = nolk::domain::ProjectModel(
                                                 project.id(), project.name(), project.tempo(), project.formatVersion(),
                                                 project.activePlaybackTarget(), MixerChannelState { 13.0, 0.0, 0.0, 0.0, false, false },
                                                 {}, {}, {}, {}, {});
                                             // The constructor was given empty lists, so the
                                             // groups are added here. Without them the loud pad
                                             // would be lost and the master's message would be the
                                             // one reported.
                                             for (auto& group : project.groups())
                                                 loudMaster.addGroup(group);
                                             return loudMaster;
                                         },
                                         "Pad Track mix state is outside safe bounds." },
                    InvalidProjectCase { "loud master only",
                                         [] {
                                             // The pad here keeps its ordinary mix, so the
                                             // master's error is the last one and its message
                                             // shows. In the case above both are at 13.0 and the
                                             // pad's message replaces the master's.
                                             auto base = projectNamed("Loud");
                                             nolk::domain::ProjectModel project(base.id(), base.name(), base.tempo(), base.formatVersion(),
                                                                                base.activePlaybackTarget(),
                                                                                MixerChannelState { 13.0, 0.0, 0.0, 0.0, false, false },
                                                                                {}, {}, {}, {}, {});
                                             for (auto& group : base.groups())
                                                 project.addGroup(group);
                                             return project;
                                         },
                                         "Master mix state is outside safe bounds." }),
    [](const testing::TestParamInfo<InvalidProjectCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(PackageSaveTest, AParentThatCannotBeMadeGivesLibraryUnavailable)
{
    // A regular file stands where a parent folder of the library has to be. No folder can be made
    // beneath it, even by root, whom a missing write permission would not stop.
    ASSERT_TRUE(writeBytes(temporary.file("plain"), "not a folder"));
    const auto target = temporary.file("plain/library/Demo.nolkstudio");

    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo")), target, stagingRoot(), target);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "library-unavailable");
    EXPECT_EQ(result.message, "Could not create the project library.");
    EXPECT_EQ(readBytes(temporary.file("plain")), "not a folder");
}

TEST_F(PackageSaveTest, ATargetNamedWithATildeStaysInItsFolder)
{
    // The framework reads a child name starting with '~' as a home-folder path.
    const auto target = juce::File(library().getFullPathName() + "/~Demo.nolkstudio");
    ASSERT_TRUE(library().createDirectory().wasOk());

    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo")), target, stagingRoot(), target);

    ASSERT_TRUE(result.ok) << result.message;
    // A single entry shows both that the package landed in the library and that its staging folder
    // is gone.
    EXPECT_EQ(entryNames(library()), std::vector<std::string> { "~Demo.nolkstudio" });
}
} // namespace
