/*
 * Checks how a saved project package is exported to a single ZIP archive and imported again. Tests
 * save a package through the fixture, add files to it, export it into the exports folder, and then
 * either read the ZIP directory or import the archive and compare the two folder trees. Failure
 * tests also check what remains at the destination. A ScriptedFileSystem stands in where the final
 * rename has to be observed or refused.
 */
#include "project/ProjectLibraryService.h"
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
// Compressible but not trivial, so that deflate levels give different bytes.
std::string audioLikeBytes(int seed)
{
    // The bytes depend only on the seed, so each call with the same seed repeats them, while seeds
    // 3, 5 and 7 give the files different content. The mask keeps the low byte before the cast to
    // char.
    std::string bytes;

    for (int i = 0; i < 20000; ++i)
        bytes += static_cast<char>((i * seed / 7 + (i % 13) * (i % 29)) & 0xff);

    return bytes;
}

// Keeps the order of the directory, so comparing the result also checks the order in which files
// were written.
std::vector<std::string> names(const std::vector<ZipDirectoryEntry>& entries)
{
    std::vector<std::string> result;

    for (const auto& entry : entries)
        result.push_back(entry.name);

    return result;
}

// Adds the destination paths and a filled package to LibraryFixture. The paths are only named here
// and not created, so making the folder is left to the export.
class PortableArchiveExportTest : public LibraryFixture
{
protected:
    juce::File exports() const { return temporary.file("exports"); }
    juce::File destination() const { return exports().getChildFile("Demo.nolkstudio"); }

    juce::File packageWithContent()
    {
        // kick.wav is staged before the save, which brings it into the package. The files below
        // are written into the package afterwards, so the save knows nothing of them; they add a
        // nested folder, a hidden name and an empty file.
        ADD_FAILURE_IF_FALSE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), audioLikeBytes(3)));
        const auto package = savedPackage("Demo Song", "kick.wav");
        ADD_FAILURE_IF_FALSE(writeBytes(package.getChildFile("assets/takes/b.wav"), audioLikeBytes(5)));
        ADD_FAILURE_IF_FALSE(writeBytes(package.getChildFile("assets/.hidden"), "hidden"));
        ADD_FAILURE_IF_FALSE(writeBytes(package.getChildFile("previews/cover.png"), audioLikeBytes(7)));
        ADD_FAILURE_IF_FALSE(writeBytes(package.getChildFile("renders/mix.wav"), ""));
        return package;
    }

    // A function despite its macro-like name, so a failure is reported at this line and not at the
    // caller's. packageWithContent returns a value, which rules out the ASSERT macros there.
    static void ADD_FAILURE_IF_FALSE(bool done) { EXPECT_TRUE(done); }
};

TEST_F(PortableArchiveExportTest, WritesEveryFileDeflatedAtLevelNineInPackageOrder)
{
    const auto package = packageWithContent();

    const auto result = service().exportPortableArchive(package, destination());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.operation, "export");
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, "Project exported.");
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.outputFile, destination());
    EXPECT_EQ(result.packageLocation, package);
    EXPECT_EQ(result.document.model().name(), "Demo Song");
    EXPECT_EQ(entryNames(exports()), std::vector<std::string> { "Demo.nolkstudio" }) << "no temporary file is left";

    const auto entries = readZipDirectory(destination());
    // The manifest and the project file come first, the rest follows sorted by path.
    EXPECT_EQ(names(entries), (std::vector<std::string> { "manifest.json", "project.json", "assets/.hidden", "assets/kick.wav",
                                                          "assets/takes/b.wav", "previews/cover.png", "renders/mix.wav" }));

    for (const auto& entry : entries)
    {
        const auto content = readBytes(package.getChildFile(juce::String::fromUTF8(entry.name.c_str())));
        // Method 8 is deflate in the ZIP format. The empty render is deflated too and not stored.
        EXPECT_EQ(entry.method, 8) << entry.name;
        EXPECT_EQ(entry.uncompressedSize, content.size()) << entry.name;
        // Compared inside EXPECT_TRUE, as EXPECT_EQ would print the binary data on a mismatch.
        EXPECT_TRUE(entry.storedData == rawDeflate(content, 9)) << entry.name << " is not deflated at level 9";
    }
}

TEST_F(PortableArchiveExportTest, WritesATemporaryFileBesideTheDestinationFirst)
{
    const auto package = savedPackage("Demo");
    auto files = std::make_shared<ScriptedFileSystem>();

    const auto result = serviceWith(files).exportPortableArchive(package, destination());

    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(files->replacingMoves.size(), 1u);
    const auto& [from, to] = files->replacingMoves.front();
    EXPECT_EQ(to, destination());
    // Being in the same folder, the finished file can take the destination's place by a plain
    // rename, so no half-written archive stands under the final name.
    EXPECT_EQ(from.getParentDirectory(), exports());
    const auto name = from.getFileName().toStdString();
    const std::string prefix = "Demo.nolkstudio.tmp-";
    // starts_with has to come first: substr throws when the name is shorter than the prefix.
    EXPECT_TRUE(name.starts_with(prefix) && isLowerCaseHex(name.substr(prefix.size()))) << name;
}

// A package exported and imported again is the same package, file for file: its unused
// assets, hidden files, previews and renders travel with it.
TEST_F(PortableArchiveExportTest, ReimportingGivesAPackageNamedAfterTheProjectHoldingEveryFile)
{
    const auto package = packageWithContent();
    // Named unlike the project, so the names expected below can only come from the project inside.
    const auto archive = exports().getChildFile("Anything.nolkstudio");
    ASSERT_TRUE(service().exportPortableArchive(package, archive).ok);

    const auto first = service().importProject(archive);
    const auto second = service().importProject(archive);

    ASSERT_TRUE(first.ok) << first.message;
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(first.operation, "load");
    EXPECT_EQ(first.message, "Project package is valid.");
    EXPECT_EQ(first.packageLocation, packageNamed("Demo Song (2)")) << "the saved package already holds the name";
    EXPECT_EQ(second.packageLocation, packageNamed("Demo Song (3)"));

    const auto whole = snapshotTree(package);
    // Checked before the trees are compared, since two trees that both lack a file would be equal
    // as well.
    for (const auto* kept : { "assets/.hidden", "assets/takes/b.wav", "previews/cover.png", "renders/mix.wav" })
        EXPECT_EQ(whole.count(kept), 1u) << kept;
    EXPECT_EQ(snapshotTree(first.packageLocation), whole);
    EXPECT_EQ(snapshotTree(second.packageLocation), whole);
    EXPECT_TRUE(first.warnings.empty());
    EXPECT_EQ(first.document.model().name(), "Demo Song");
    // Neither import leaves its work folder behind.
    EXPECT_TRUE(leftWorkFolders().empty());
}

TEST_F(PortableArchiveExportTest, LongDigitalSilenceIsStoredSoThatTheArchiveImportsAgain)
{
    // Deflate packs 2 MiB of zeros beyond the ratio the import takes for a forgery.
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/silence.wav"), std::string(2 << 20, '\0')));
    const auto package = savedPackage("Quiet Song", "silence.wav");
    const auto archive = exports().getChildFile("Silence.nolkstudio");

    ASSERT_TRUE(service().exportPortableArchive(package, archive).ok);
    const auto imported = service().importProject(archive);

    ASSERT_TRUE(imported.ok) << imported.message;
    EXPECT_EQ(snapshotTree(imported.packageLocation), snapshotTree(package));

    // Method 0 is stored. The choice is made for each file, so only the silence is stored and the
    // others stay deflated.
    for (const auto& entry : readZipDirectory(archive))
        EXPECT_EQ(entry.method, entry.name == "assets/silence.wav" ? 0 : 8) << entry.name;
}

// Audio of near silence deflates far below the archive size the import holds a package to;
// the writer then stores it as it is, so that its own archive always imports again.
TEST_F(PortableArchiveExportTest, APackageThatDeflatesFarTooWellIsStoredSoThatItImportsAgain)
{
    // 24 MiB of zeros with one byte written per 4096, whose value repeats every 256 blocks. It
    // deflates to a small fraction of its size without being pure silence.
    std::string quiet(24u << 20, '\0');

    for (std::size_t i = 0; i < quiet.size(); i += 4096)
        quiet[i] = static_cast<char>(i / 4096);

    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/quiet.wav"), quiet));
    const auto package = savedPackage("Quiet Song", "quiet.wav");
    const auto archive = exports().getChildFile("Quiet.nolkstudio");
    auto limits = PortableArchiveLimits {};
    // Lowers the margin to 1 MiB, which the 24 MiB file far exceeds. Export and import both get
    // these limits, because the writer has to store exactly what this import would otherwise
    // refuse.
    limits.expansionMarginBytes = 1 << 20;

    ASSERT_TRUE(serviceWith(limits).exportPortableArchive(package, archive).ok);
    const auto imported = serviceWith(limits).importProject(archive);

    ASSERT_TRUE(imported.ok) << imported.message;
    EXPECT_EQ(snapshotTree(imported.packageLocation), snapshotTree(package));

    for (const auto& entry : readZipDirectory(archive))
        EXPECT_EQ(entry.method, entry.name == "assets/quiet.wav" ? 0 : 8) << entry.name;
}

TEST_F(PortableArchiveExportTest, BeforeTheFirstSaveThereIsNoPackageToExport)
{
    const auto result = service().exportPortableArchive(packageNamed("Never Saved"), destination());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "export");
    EXPECT_EQ(result.code, "not-package-directory");
    // The package is checked before the export folder is made, so a refused export leaves no empty
    // folder.
    EXPECT_FALSE(exports().exists());
}

TEST_F(PortableArchiveExportTest, EachFileLeftOutAddsAWarning)
{
    const auto package = savedPackage("Demo");
    // An ordinary file, left out for the two dots in its name. The links are left out without
    // being followed: the linked folder gives one warning, not one for each file in it. None of
    // this fails the export, and kept.wav beside the linked folder is still packed.
    ASSERT_TRUE(writeBytes(package.getChildFile("assets/take..wav"), "TAKE"));
    ASSERT_TRUE(writeBytes(outside().getChildFile("secret.wav"), "SECRET"));
    ASSERT_TRUE(makeLink(package.getChildFile("assets/link.wav"), outside().getChildFile("secret.wav")));
    ASSERT_TRUE(makeLink(package.getChildFile("renders/folder"), outside()));
    ASSERT_TRUE(writeBytes(package.getChildFile("renders/kept.wav"), "KEPT"));

    const auto result = service().exportPortableArchive(package, destination());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.warnings, (std::vector<std::string> { "File left out of the archive: assets/link.wav",
                                                           "File left out of the archive: assets/take..wav",
                                                           "File left out of the archive: renders/folder" }));
    EXPECT_EQ(names(readZipDirectory(destination())),
              (std::vector<std::string> { "manifest.json", "project.json", "renders/kept.wav" }));
}

TEST_F(PortableArchiveExportTest, ReplacesAnExistingArchiveByRenamingOverIt)
{
    const auto package = savedPackage("Demo");
    ASSERT_TRUE(writeBytes(destination(), "OLD ARCHIVE"));

    const auto result = service().exportPortableArchive(package, destination());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(names(readZipDirectory(destination())), (std::vector<std::string> { "manifest.json", "project.json" }));
    EXPECT_EQ(entryNames(exports()), std::vector<std::string> { "Demo.nolkstudio" });
}

TEST_F(PortableArchiveExportTest, AFailedRenameLeavesTheOldArchiveByteIdentical)
{
    const auto package = savedPackage("Demo");
    ASSERT_TRUE(writeBytes(destination(), "OLD ARCHIVE"));
    auto files = std::make_shared<ScriptedFileSystem>();
    // Refuses every replacing move, so the export fails at its last step, when the new archive is
    // already written. The old archive has to stay, and the listing below shows that the temporary
    // file is removed.
    files->refuseReplacingMove = [](const juce::File&, const juce::File&) { return true; };

    const auto result = serviceWith(files).exportPortableArchive(package, destination());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "archive-promote-failed");
    EXPECT_EQ(result.message, "Could not finalize the portable project archive.");
    EXPECT_EQ(readBytes(destination()), "OLD ARCHIVE");
    EXPECT_EQ(entryNames(exports()), std::vector<std::string> { "Demo.nolkstudio" });
}

TEST_F(PortableArchiveExportTest, AFolderAtTheDestinationIsNotReplaced)
{
    const auto package = savedPackage("Demo");
    // Writing a file below the destination path makes the destination itself a folder. This is
    // reported with another code than a failed rename, and the folder keeps its content.
    ASSERT_TRUE(writeBytes(destination().getChildFile("keep.txt"), "KEEP"));

    const auto result = service().exportPortableArchive(package, destination());

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "archive-replace-failed");
    EXPECT_EQ(result.message, "Could not replace the selected export file.");
    EXPECT_EQ(readBytes(destination().getChildFile("keep.txt")), "KEEP");
    EXPECT_EQ(entryNames(exports()), std::vector<std::string> { "Demo.nolkstudio" });
}

TEST_F(PortableArchiveExportTest, ADestinationFolderThatCannotBeMadeIsReported)
{
    const auto package = savedPackage("Demo");
    // A plain file where the path below needs a folder, so the export folder cannot be created.
    ASSERT_TRUE(writeBytes(temporary.file("plain"), "file"));

    const auto result = service().exportPortableArchive(package, temporary.file("plain/exports/Demo.nolkstudio"));

    EXPECT_EQ(result.code, "export-directory-failed");
    EXPECT_EQ(result.message, "Could not create the export location.");
}
} // namespace
