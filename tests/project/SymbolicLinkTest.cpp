/*
 * Saves, imports, exports and loads a package that holds symbolic links, and checks that nothing a
 * link points to is copied, packed or played from outside the package. The fixture saves a normal
 * package first and plants the links in it afterwards, then records the outside folder. Each of
 * its tests runs one service operation and hands the resulting package to the same check, which
 * also compares the outside folder with that record. The last test uses the plain library fixture
 * and looks at the loaded pads instead.
 */
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/project/ZipTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// A saved package with links planted in it: to the file-system root, to a file outside, and
// two that lead back into the package, making cycles.
class SymbolicLinkTest : public LibraryFixture
{
protected:
    // The order matters: the sample is staged before the save that names it, the links are planted
    // only in the finished package, and the snapshot comes last so that it includes secret.wav.
    void SetUp() override
    {
        ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "KICK"));
        package = savedPackage("Demo", "kick.wav");
        ASSERT_TRUE(writeBytes(outside().getChildFile("secret.wav"), "SECRET"));
        ASSERT_TRUE(makeLink(package.getChildFile("assets/root"), juce::File("/")));
        ASSERT_TRUE(makeLink(package.getChildFile("assets/outside.wav"), outside().getChildFile("secret.wav")));
        // A copy that followed this link would find assets inside assets without end; the next
        // link does the same through the package's own root.
        ASSERT_TRUE(makeLink(package.getChildFile("assets/loop"), package.getChildFile("assets")));
        ASSERT_TRUE(makeLink(package.getChildFile("previews/up"), package));
        outsideBefore = snapshotTree(outside());
    }

    // The names must match exactly, so a link that was copied as a link fails here just as a
    // copied target does. Previews held nothing but a link and must end up empty.
    void expectOnlyRealFiles(const juce::File& copy) const
    {
        EXPECT_EQ(entryNames(copy.getChildFile("assets")), std::vector<std::string> { "kick.wav" });
        EXPECT_TRUE(entryNames(copy.getChildFile("previews")).empty());
        EXPECT_EQ(snapshotTree(outside()), outsideBefore);
    }

    juce::File package;
    std::map<std::string, std::string> outsideBefore;
};

TEST_F(SymbolicLinkTest, ASaveCopiesNoLinkTarget)
{
    // The save goes over the package that holds the links, so the same folder is checked
    // afterwards and must have lost all four.
    const auto result = service().savePackage(ProjectDocument(projectNamed("Demo", "kick.wav")), package, stagingRoot(), package);

    ASSERT_TRUE(result.ok) << result.message;
    expectOnlyRealFiles(package);
}

TEST_F(SymbolicLinkTest, AFolderImportCopiesNoLinkTarget)
{
    const auto result = service().importPackageDirectory(package);

    ASSERT_TRUE(result.ok) << result.message;
    expectOnlyRealFiles(result.packageLocation);
}

TEST_F(SymbolicLinkTest, AnExportPacksNoLinkTargetAndSaysWhatItLeftOut)
{
    const auto archive = temporary.file("exports/Demo.nolkstudio");

    const auto result = service().exportPortableArchive(package, archive);

    ASSERT_TRUE(result.ok) << result.message;
    // The whole list is compared, in path order. One warning for each link also shows that none
    // was entered: following assets/loop would have reported paths below it.
    EXPECT_EQ(result.warnings, (std::vector<std::string> { "File left out of the archive: assets/loop",
                                                           "File left out of the archive: assets/outside.wav",
                                                           "File left out of the archive: assets/root",
                                                           "File left out of the archive: previews/up" }));

    std::vector<std::string> names;
    for (const auto& entry : readZipDirectory(archive))
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string> { "manifest.json", "project.json", "assets/kick.wav" }));

    // Importing the archive again shows that the export is still a complete package without the
    // links.
    const auto reimported = service().importArchiveFile(archive);
    ASSERT_TRUE(reimported.ok) << reimported.message;
    expectOnlyRealFiles(reimported.packageLocation);
}
} // namespace

namespace
{
// A pad whose sample file is a link out of the package: the engine would refuse to play it,
// so the load empties the pad and says why. A link that stays inside plays as before.
TEST_F(LibraryFixture, ASampleLinkedOutOfThePackageIsReportedAndThePadLeftEmpty)
{
    ASSERT_TRUE(writeBytes(outside().getChildFile("secret.wav"), "SECRET"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "KICK"));
    const auto inside = savedPackage("Inside", "alias.wav");
    // Here alias.wav is a link to a file of the same package, the case that must go on working.
    ASSERT_TRUE(makeLink(inside.getChildFile("assets/alias.wav"), inside.getChildFile("assets/kick.wav")));
    const auto linked = savedPackage("Linked", "kick.wav");
    // The real sample gives way to a link of the same name, so the path the project uses stays
    // valid and only its target lies outside.
    ASSERT_TRUE(linked.getChildFile("assets/kick.wav").deleteFile());
    ASSERT_TRUE(makeLink(linked.getChildFile("assets/kick.wav"), outside().getChildFile("secret.wav")));

    const auto kept = service().loadPackage(inside);
    ASSERT_TRUE(kept.ok) << kept.message;
    EXPECT_TRUE(kept.warnings.empty());
    EXPECT_EQ(kept.document.model().groups()[0].padTracks()[0].state(), nolk::domain::PadSourceKind::audioSample);

    const auto result = service().loadPackage(linked);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.warnings,
              std::vector<std::string> { "Audio sample link leads outside the package; the pad was left empty." });
    // The load as a whole succeeds; only this pad loses its source, and it has no sample object
    // left to play.
    const auto& pad = result.document.model().groups()[0].padTracks()[0];
    EXPECT_EQ(pad.state(), nolk::domain::PadSourceKind::empty);
    EXPECT_EQ(pad.audioSampleSource(), nullptr);
    EXPECT_EQ(readBytes(outside().getChildFile("secret.wav")), "SECRET");
}
} // namespace
