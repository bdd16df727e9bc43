/*
 * Builds project packages with NolkProjectPackageBuilder and checks both the reported result and
 * the archive itself, read back through a separate library service. Each build works in its own
 * temporary folder, with the library and operations directories beside each other, so a test can
 * list what was left behind. Failures are provoked through a PackageFileSystem that refuses one
 * kind of operation.
 */
#include "link/NolkProjectPackageBuilder.h"
#include "project/PackageFileSystem.h"
#include "project/ProjectLibraryService.h"
#include "tests/link/PhoneProjects.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace nolk::link
{
namespace
{

// The library's folders inside the test's folder, and optionally a file system that fails.
project::ProjectLibraryOptions optionsIn(const nolk::test::TemporaryFolder& temporary,
                                         std::shared_ptr<const project::PackageFileSystem> files = {})
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = temporary.file("library");
    options.operationsDirectory = temporary.file("operations");
    options.fileSystem = std::move(files);
    return options;
}

// Looks at one level only and skips hidden entries. A folder that does not exist gives an empty
// list, the same as an empty folder.
juce::StringArray namesIn(const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        names.add(entry.getFileName());

    return names;
}

// The project an archive holds, read back as the desktop would import it.
domain::ProjectModel projectIn(const nolk::test::TemporaryFolder& temporary, const juce::File& archive)
{
    // Uses the default file system. A failed inspection is only recorded, and the document's model
    // is returned all the same.
    const project::ProjectLibraryService library(optionsIn(temporary));
    const auto inspected = library.inspectProject(archive);
    EXPECT_TRUE(inspected.ok) << inspected.message;
    return inspected.document.model();
}

TEST(PackageBuilder, TheTestProjectIsAFreshFourGroupProjectWhateverTheRequestHolds)
{
    nolk::test::TemporaryFolder temporary;
    const auto phone = test::savedPhoneProject(temporary);
    NolkProjectPackageBuildRequest request;
    // A complete phone project is supplied on purpose: the name, id, group and sample checks below
    // show that none of it gets into the package once useTestProject is set.
    request.project = phone.model;
    request.packageFolder = phone.package;
    request.projectName = "Phone Song";
    request.useTestProject = true;

    const auto result = NolkProjectPackageBuilder(optionsIn(temporary)).buildPackage(request);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Package ready.");
    EXPECT_EQ(result.projectName, "PHONE TEST PROJECT");
    EXPECT_FALSE(result.projectId.empty());
    EXPECT_NE(result.projectId, phone.model.id().value());
    EXPECT_EQ(result.packageFile.getFileExtension(), ".nolkstudioprojpkg");
    EXPECT_EQ(result.packageBytes, static_cast<std::uint64_t>(result.packageFile.getSize()));
    // A SHA-256 is 32 bytes, so 64 hex digits.
    EXPECT_EQ(result.packageSha256.size(), 64u);
    EXPECT_EQ(result.fileCount, countArchiveFiles(result.packageFile));

    const auto packed = projectIn(temporary, result.packageFile);
    EXPECT_EQ(packed.name(), "PHONE TEST PROJECT");
    EXPECT_EQ(packed.groups().size(), 4u);

    // The phone's own project carries .wav samples, so finding one here would mean that its files
    // were packed.
    const juce::ZipFile zip(result.packageFile);
    for (int i = 0; i < zip.getNumEntries(); ++i)
        EXPECT_FALSE(zip.getEntry(i)->filename.endsWith(".wav")) << zip.getEntry(i)->filename;

    // The work folder holds only the archive, which is the caller's.
    EXPECT_EQ(namesIn(temporary.file("operations")), juce::StringArray(result.packageFile.getFileName()));
}

TEST(PackageBuilder, PacksUnderTheCleanedNameOrTheModelsOwn)
{
    struct Case
    {
        const char* requested;
        const char* packed;
    };

    // A blank name falls back to the model's own, the colon and the slash each become a hyphen,
    // and a plain name stays as it is.
    for (const auto& c : { Case { "   ", "Phone Song" }, Case { "Live: Take 1/2", "Live- Take 1-2" }, Case { "Beat", "Beat" } })
    {
        SCOPED_TRACE(c.requested);
        nolk::test::TemporaryFolder temporary;
        const auto phone = test::savedPhoneProject(temporary, 1'000);
        NolkProjectPackageBuildRequest request;
        request.project = phone.model;
        request.packageFolder = phone.package;
        request.projectName = c.requested;

        const auto result = NolkProjectPackageBuilder(optionsIn(temporary)).buildPackage(request);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.projectName, c.packed);
        // Packing under another name keeps the project's identity, unlike the test project, which
        // gets an id of its own.
        EXPECT_EQ(result.projectId, phone.model.id().value());

        // The project's samples and pattern travel with it.
        const auto packed = projectIn(temporary, result.packageFile);
        EXPECT_EQ(packed.name(), c.packed);
        EXPECT_EQ(test::normalisedJson(packed.sequencerStateJson()), test::normalisedJson(phone.model.sequencerStateJson()));
        const juce::ZipFile zip(result.packageFile);
        // getIndexOfFileName gives -1 for an entry that is not there.
        EXPECT_GE(zip.getIndexOfFileName("assets/kick.wav"), 0);
        EXPECT_GE(zip.getIndexOfFileName("assets/snare.wav"), 0);
    }
}

// A file system that fails one step of the save or of the export.
class FailingFiles final : public project::PackageFileSystem
{
public:
    explicit FailingFiles(bool failWrites) : failingWrites(failWrites) {}

    bool writeFile(const juce::File& file, const std::string& bytes) const override
    {
        return ! failingWrites && PackageFileSystem::writeFile(file, bytes);
    }

    bool moveReplacing(const juce::File& from, const juce::File& to) const override
    {
        return failingWrites && PackageFileSystem::moveReplacing(from, to);
    }

private:
    bool failingWrites;
};

TEST(PackageBuilder, AFailedBuildLeavesNothingInTheWorkFolder)
{
    // With true the first write already fails, which stops the save; with false the writes succeed
    // and the move into place fails. Both paths have to clean up after themselves.
    for (const bool saveFails : { true, false })
    {
        SCOPED_TRACE(saveFails ? "the save fails" : "the export fails");
        nolk::test::TemporaryFolder temporary;
        NolkProjectPackageBuildRequest request;
        request.projectName = "Beat";

        const auto result = NolkProjectPackageBuilder(optionsIn(temporary, std::make_shared<FailingFiles>(saveFails))).buildPackage(request);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.empty());
        EXPECT_NE(result.message, "Package ready.");
        // Checked after the builder, a temporary, is gone, so only what outlives it would be
        // listed.
        EXPECT_EQ(namesIn(temporary.file("operations")), juce::StringArray());
    }
}

TEST(PackageBuilder, CountsOnlyTheArchiveEntriesThatAreFiles)
{
    nolk::test::TemporaryFolder temporary;
    const auto archive = temporary.file("entries.zip");
    juce::ZipFile::Builder builder;

    // Four entries, but "assets/" ends in a slash and is a folder, so the count is 3. The builder
    // takes ownership of each stream.
    for (const auto* name : { "manifest.json", "project.json", "assets/", "assets/kick.wav" })
        builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0, name, juce::Time::getCurrentTime());

    {
        // The inner scope closes the stream, so the archive is fully on disk before it is counted.
        juce::FileOutputStream output(archive);
        ASSERT_TRUE(builder.writeToStream(output, nullptr));
    }

    EXPECT_EQ(countArchiveFiles(archive), 3);
    // An archive that cannot be read counts as 0 files rather than as an error.
    EXPECT_EQ(countArchiveFiles(temporary.file("missing.zip")), 0);
}

} // namespace
} // namespace nolk::link
