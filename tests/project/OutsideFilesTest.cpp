// Every reader of a path that comes from outside (a chosen file, a drop, an agent's argument, a
// project's contents) opens only a regular file, without blocking, within its cap: a FIFO that
// nobody writes to, an endless device, a folder or a link to the device, named like the file
// each reader expects, is refused at once and leaves nothing behind.
#include "LibraryTestSupport.h"
#include "project/MidiMappingPresetFiles.h"
#include "project/ForeignProjectImporter.h"
#include "project/importers/CheckedXmlDocument.h"
#include "project/library/CheckedZipArchive.h"
#include "project/library/FileCopy.h"
#include "project/library/ProjectTextFile.h"
#include "tests/support/HostilePaths.h"

#include <sys/stat.h>

namespace nolk::project::test
{
namespace
{
class OutsideFilesTest : public LibraryFixture
{
protected:
    // Runs `read` on each hostile path named with `extension`; each must return at once.
    void forEachHostilePath(const juce::String& extension, const std::function<void(const juce::File&)>& read)
    {
        const nolk::test::HostilePaths hostile(temporary, extension);

        for (const auto& path : hostile.all())
        {
            SCOPED_TRACE(std::string(path.label) + " named " + extension.toStdString());
            EXPECT_TRUE(hostile.returnsPromptly([&] { read(path.file); }));
        }
    }
};

TEST_F(OutsideFilesTest, FileReadersRefuseWhatIsNoRegularFile)
{
    forEachHostilePath(".wav", [&](const juce::File& path) {
        EXPECT_FALSE(copyRegularFile(path, temporary.file("copy.wav"), CopyDestination::createNew,
                                     CopySource::followSymbolicLink));
        EXPECT_FALSE(temporary.file("copy.wav").exists());
    });

    forEachHostilePath(".json", [&](const juce::File& path) { EXPECT_EQ(readProjectTextFile(path), ""); });

    forEachHostilePath(".nolkmidimap", [&](const juce::File& path) {
        juce::String error;
        EXPECT_FALSE(readMidiMappingPresetFile(path, error).has_value());
        EXPECT_TRUE(error.isNotEmpty());
    });

    forEachHostilePath(".xml", [&](const juce::File& path) {
        ForeignImportBudget budget(1 << 20);
        EXPECT_FALSE(readCappedFile(path, 1 << 20, budget).has_value());
    });

    forEachHostilePath(".koala", [&](const juce::File& path) {
        ZipArchiveOpening outcome = ZipArchiveOpening::opened;
        EXPECT_EQ(CheckedZipArchive::open(path, {}, outcome), nullptr);
        EXPECT_EQ(outcome, ZipArchiveOpening::notAnArchive);
    });
}

// Whole operations of the library on such paths, and a package whose project.json is a FIFO.
TEST_F(OutsideFilesTest, LibraryOperationsRefuseWhatIsNoRegularFile)
{
    const auto before = entryNames(library());

    for (const auto* extension : { "", ".nolkstudio", ".zip", ".nolkstudio.zip", ".koala", ".ostra", ".pallo" })
        forEachHostilePath(extension, [&](const juce::File& path) {
            EXPECT_FALSE(service().importProject(path).ok);
            EXPECT_FALSE(service().inspectProject(path).ok);
        });

    const auto package = savedPackage("Fifo Inside");
    const auto projectJson = package.getChildFile("project.json");
    ASSERT_TRUE(projectJson.deleteFile());
    ASSERT_EQ(::mkfifo(projectJson.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE(nolk::test::HostilePaths::returnsPromptly([&] { EXPECT_FALSE(service().loadPackage(package).ok); },
                                                          projectJson));

    auto after = entryNames(library());
    after.erase(std::remove(after.begin(), after.end(), std::string("Fifo Inside.nolkstudio")), after.end());
    EXPECT_EQ(after, before) << "nothing was imported";
}
} // namespace
} // namespace nolk::project::test
