/*
 * Checks which importer a project path is handed to. Three recording importers are passed to a
 * library service, and each test reads the calls they noted to see which of them, if any, was
 * asked. The ending of a file name selects the importer whatever its case, and that importer's
 * result must come back unchanged. Folders, missing paths and files with other endings must leave
 * all three uncalled. The fixture shares ownership of the importers with the service, so the
 * counts can still be read once the temporary service is gone.
 */
#include "project/ForeignProjectImporter.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// Stands in for another application's importer: records the files it is given and answers
// with a result that names it.
class RecordingImporter final : public ForeignProjectImporter
{
public:
    explicit RecordingImporter(std::string application) : name(std::move(application)) {}

    // Nothing is written to disk: the result only names a path beside the given file, so a test
    // can tell from `packageLocation` that the answer was passed on and not rebuilt by the
    // service.
    ProjectOperationResult importFile(const ProjectLibraryService&, const juce::File& file) const override
    {
        files.push_back(file);
        ProjectOperationResult result;
        result.ok = true;
        result.operation = "load";
        result.message = name + " project imported.";
        result.packageLocation = file.getSiblingFile("converted.nolkstudio");
        return result;
    }

    std::string name;
    // Mutable because `importFile` is const and still has to record its calls.
    mutable std::vector<juce::File> files;
};

class ForeignImportDispatchTest : public LibraryFixture
{
protected:
    // Builds a new service at each call around the same three importers, so the counts add up over
    // all the imports of one test.
    ProjectLibraryService dispatcher() const { return serviceWith(ForeignProjectImporters { pallo, koala, ostra }); }

    // Counts in the order Pallo, Koala, Ostra, which `DispatchCase::calls` has to follow: { 0, 1,
    // 0 } means one call to Koala and none to the others.
    std::vector<std::size_t> callCounts() const { return { pallo->files.size(), koala->files.size(), ostra->files.size() }; }

    std::shared_ptr<RecordingImporter> pallo = std::make_shared<RecordingImporter>("Pallo");
    std::shared_ptr<RecordingImporter> koala = std::make_shared<RecordingImporter>("Koala");
    std::shared_ptr<RecordingImporter> ostra = std::make_shared<RecordingImporter>("Ostra");
};

struct DispatchCase
{
    juce::String fileName;
    std::string message;
    std::vector<std::size_t> calls;
};

void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.fileName; }

class ForeignFileDispatchTest : public ForeignImportDispatchTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(ForeignFileDispatchTest, HandsTheFileToItsImporterAndReturnsItsResultUnchanged)
{
    const auto file = temporary.file("incoming").getChildFile(GetParam().fileName);
    // The content is the same for each case, `kit.koala` included, so the choice of importer can
    // rest only on the file name.
    ASSERT_TRUE(writeBytes(file, "<PalloState/>"));

    const auto result = dispatcher().importProject(file);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, GetParam().message);
    EXPECT_EQ(result.packageLocation, file.getSiblingFile("converted.nolkstudio"));
    EXPECT_EQ(callCounts(), GetParam().calls);
    EXPECT_TRUE(entryNames(library()).empty()) << "the library is the importer's to change";
}

// `SONG.PALLO` and `set.Ostra` hold the comparison to ignoring case. Cases are named by index
// because a test name may not contain the dot of a file name.
INSTANTIATE_TEST_SUITE_P(Cases, ForeignFileDispatchTest,
                         testing::Values(DispatchCase { "song.pallo", "Pallo project imported.", { 1, 0, 0 } },
                                         DispatchCase { "SONG.PALLO", "Pallo project imported.", { 1, 0, 0 } },
                                         DispatchCase { "kit.koala", "Koala project imported.", { 0, 1, 0 } },
                                         DispatchCase { "set.Ostra", "Ostra project imported.", { 0, 0, 1 } }),
                         [](const testing::TestParamInfo<DispatchCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ForeignImportDispatchTest, AFolderWithAnImporterEndingIsNoForeignProject)
{
    // A real saved package under a folder name that ends like a Pallo file: it has to be imported
    // as a package, keeping the folder's name in the library.
    const auto folder = temporary.file("incoming/song.pallo");
    ASSERT_TRUE(savedPackage("Song").copyDirectoryTo(folder));

    const auto result = dispatcher().importProject(folder);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.packageLocation, packageNamed("song.pallo"));
    EXPECT_EQ(callCounts(), (std::vector<std::size_t> { 0, 0, 0 }));
}

TEST_F(ForeignImportDispatchTest, OtherPathsGoByWhatTheyAre)
{
    ASSERT_TRUE(writeBytes(temporary.file("incoming/notes.txt"), "text"));
    ASSERT_TRUE(temporary.file("incoming/empty").createDirectory().wasOk());

    const auto plainFile = dispatcher().importProject(temporary.file("incoming/notes.txt"));
    const auto emptyFolder = dispatcher().importProject(temporary.file("incoming/empty"));
    // The path has an importer's ending but does not exist, so this also fixes that a missing path
    // is reported before an importer is chosen.
    const auto missing = dispatcher().importProject(temporary.file("incoming/gone.pallo"));

    EXPECT_EQ(plainFile.code, "archive-empty") << "any other file is taken for an archive";
    EXPECT_EQ(emptyFolder.code, "unsupported-project");
    EXPECT_EQ(emptyFolder.message, "Selected item is not a Nolk Studio project.");
    EXPECT_EQ(missing.code, "missing-project");
    EXPECT_EQ(missing.message, "Selected project is not available.");
    EXPECT_EQ(missing.operation, "load");
    EXPECT_EQ(callCounts(), (std::vector<std::size_t> { 0, 0, 0 }));
}
} // namespace
