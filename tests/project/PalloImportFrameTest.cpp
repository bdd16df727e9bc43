/*
 * Checks what surrounds the conversion of a project file: the package's name, manifest and folders
 * on success, and the error code and untouched folders when a step fails. The fixture writes a
 * small valid project under incoming, and the tests import it through a library service built from
 * adjustable options. Failures are provoked either by blocking a real folder or by a scripted file
 * system that refuses or alters chosen operations. The failure test compares the whole temporary
 * tree before and after, leaving out the source.
 */
#include "project/PackageFileSystem.h"
#include "project/PackageManifest.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// A file system that stores other bytes than it was given for the files a test picks, as a
// disk returning damaged data would.
class AlteringFileSystem final : public ScriptedFileSystem
{
public:
    // May stay unset, in which case files are stored unchanged.
    std::function<bool(const juce::File& file)> alter;

    bool writeFile(const juce::File& file, const std::string& bytes) const override
    {
        // Returns the base class's result, so the importer believes the write succeeded. The
        // damage can then be noticed only by reading the file back, which is what the validation
        // cases need.
        return ScriptedFileSystem::writeFile(file, alter && alter(file) ? std::string("{") : bytes);
    }
};

class PalloImportFrameTest : public LibraryFixture
{
protected:
    PalloImportFrameTest()
    {
        library().createDirectory();
        operations().createDirectory();
        ::chmod(operations().getFullPathName().toRawUTF8(), 0700);
    }

    // A project with one sampled pad, written as incoming/<fileName>.
    juce::File palloFile(const juce::String& fileName)
    {
        nolk::test::PalloProjectFile file;
        file.setSample(0, "kick", nolk::test::pcmWavBytes(2, 48000, 16, 480), 480);
        const auto location = temporary.file("incoming").getChildFile(fileName);
        file.writeTo(location);
        return location;
    }

    // Everything but the incoming file: the library, the operations folder, what lies beside.
    std::map<std::string, std::string> everythingButTheSource() const
    {
        auto tree = snapshotTree(temporary.folder());
        // Keys are compared by prefix, so nothing a test wants compared may have a path that
        // begins with "incoming".
        std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("incoming"); });
        return tree;
    }
};

TEST_F(PalloImportFrameTest, APackageNamedAfterTheFileWithItsManifestAndState)
{
    const auto source = palloFile("My:Beat.pallo");

    const auto first = service().importProject(source);
    // The same source again, while the first package is still in place. The second import must
    // take a new name and not replace or join the first.
    const auto second = service().importProject(source);

    ASSERT_TRUE(first.ok) << first.code << ": " << first.message;
    EXPECT_EQ(first.operation, "load");
    EXPECT_EQ(first.code, "");
    EXPECT_EQ(first.message, "PALLO project imported.");
    // The colon of the file name becomes a dash, in the folder name and in the model's name alike.
    EXPECT_EQ(first.packageLocation, packageNamed("My-Beat"));
    EXPECT_EQ(first.document.model().name(), "My-Beat");
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_EQ(second.packageLocation, packageNamed("My-Beat (2)"));

    // Compared byte for byte, so key order, indentation, the CR LF line ends and the final line
    // break are all part of the expected result.
    EXPECT_EQ(readBytes(first.packageLocation.getChildFile("manifest.json")),
              "{\r\n  \"kind\": \"nolkstudio-package\",\r\n  \"formatMajor\": 0,\r\n  \"formatMinor\": 8,\r\n"
              "  \"sourceFormat\": \"pallo\"\r\n}\r\n");

    const auto projectJson = readBytes(first.packageLocation.getChildFile("project.json"));
    // Converting the line ends must change nothing, which holds only if they are CR LF already.
    EXPECT_EQ(projectJson, withCrLfLineEnds(projectJson)) << "every line ends in CR LF";
    EXPECT_TRUE(projectJson.starts_with("{"));
    EXPECT_FALSE(projectJson.starts_with("\xEF\xBB\xBF"));

    for (const char* folder : { "assets", "previews", "renders" })
        EXPECT_TRUE(first.packageLocation.getChildFile(folder).isDirectory()) << folder;

    // A successful import must leave no work folder behind in the operations folder.
    EXPECT_TRUE(leftWorkFolders().empty());
    EXPECT_TRUE(source.existsAsFile()) << "the source is only read";
}

TEST_F(PalloImportFrameTest, ANameThatCleansToNothingGivesANewProject)
{
    // No character of "###" survives the cleaning, so the fallback name is used for the model and
    // the package.
    const auto result = service().importProject(palloFile("###.pallo"));

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.document.model().name(), "NEW PROJECT");
    EXPECT_EQ(result.packageLocation, packageNamed("NEW PROJECT"));
}

TEST_F(PalloImportFrameTest, TheDefaultLibraryHasItsBuiltInImporters)
{
    // Two letters that begin a ZIP archive but are no archive. The import has to fail, and the
    // importer's own message then shows which one was chosen by the extension.
    ASSERT_TRUE(writeBytes(temporary.file("incoming/kit.koala"), "PK"));
    ASSERT_TRUE(writeBytes(temporary.file("incoming/set.ostra"), "PK"));

    // The capital letters also check that the extension is matched regardless of case.
    const auto pallo = service().importProject(palloFile("Song.PALLO"));
    const auto koala = service().importProject(temporary.file("incoming/kit.koala"));
    const auto ostra = service().importProject(temporary.file("incoming/set.ostra"));

    EXPECT_TRUE(pallo.ok) << pallo.message;
    EXPECT_EQ(koala.code, "koala-import-failed");
    EXPECT_EQ(koala.message, "Selected Koala project is empty or unreadable.") << "read by the Koala importer";
    EXPECT_EQ(ostra.code, "ostra-import-failed");
    EXPECT_EQ(ostra.message, "Selected OSTRA project is empty or unreadable.") << "read by the Ostra importer";
}

struct FrameFailureCase
{
    // Used as the test's name suffix, so it is limited to letters, digits and underscores.
    std::string name;
    // Breaks a folder or a file-system step of the library's options.
    std::function<ProjectLibraryOptions(ProjectLibraryOptions)> setUp;
    std::string code;
    // With an empty text the test only requires that some message is given.
    std::string message; // empty: the validator's own
};

void PrintTo(const FrameFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds the parameter to the fixture above, so the failure cases use the same source file and tree
// comparison as the plain tests.
class PalloImportFrameFailureTest : public PalloImportFrameTest, public testing::WithParamInterface<FrameFailureCase>
{
};

// Takes the options by value, so a case changes its own copy and the rest of the settings stay as
// the fixture made them.
ProjectLibraryOptions withFileSystem(ProjectLibraryOptions options, std::shared_ptr<const PackageFileSystem> files)
{
    options.fileSystem = std::move(files);
    return options;
}

std::shared_ptr<ScriptedFileSystem> refusingWritesOf(const juce::String& fileName)
{
    auto files = std::make_shared<ScriptedFileSystem>();
    // The name is captured by copy because the function outlives this call. The pattern may hold
    // wildcards, and false makes the match case-sensitive.
    files->refuseWrite = [fileName](const juce::File& file)
    { return file.getFileName().matchesWildcard(fileName, false); };
    return files;
}

TEST_P(PalloImportFrameFailureTest, FailsWithItsCodeAndLeavesTheFoldersAsTheyWere)
{
    const auto source = palloFile("Beat.pallo");
    // setUp may change the disk as well as the options, so it has to run before the snapshot
    // below. The obstacles it puts in place then belong to the expected state.
    const ProjectLibraryService library(GetParam().setUp(options()));
    const auto before = everythingButTheSource();

    const auto result = library.importProject(source);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, GetParam().code);

    if (! GetParam().message.empty())
        EXPECT_EQ(result.message, GetParam().message);
    else
        EXPECT_FALSE(result.message.empty());

    // Covers the library, the operations folder and their surroundings at once, so a half-made
    // package or a leftover work folder fails the test wherever it lies.
    EXPECT_EQ(everythingButTheSource(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalloImportFrameFailureTest,
    testing::Values(
        FrameFailureCase { "library",
                           [](ProjectLibraryOptions o)
                           {
                               o.libraryDirectory.deleteRecursively();
                               // A plain file at the folder's path keeps the directory from being
                               // created, whatever rights the user running the test has. The next
                               // case blocks the operations folder in the same way.
                               writeBytes(o.libraryDirectory, "a file where the library belongs");
                               return o;
                           },
                           "library-unavailable", "Could not create the project library." },
        FrameFailureCase { "operations",
                           [](ProjectLibraryOptions o)
                           {
                               o.operationsDirectory.deleteRecursively();
                               writeBytes(o.operationsDirectory, "a file where the work folders belong");
                               return o;
                           },
                           "package-create-failed", "Could not create a temporary PALLO import package." },
        FrameFailureCase { "sample",
                           [](ProjectLibraryOptions o) { return withFileSystem(o, refusingWritesOf("*.wav")); },
                           "pallo-import-failed", "Could not write embedded PALLO sample into the project package." },
        FrameFailureCase { "manifest",
                           [](ProjectLibraryOptions o) { return withFileSystem(o, refusingWritesOf("manifest.json")); },
                           "manifest-write-failed", "Could not write imported PALLO project manifest." },
        FrameFailureCase { "state",
                           [](ProjectLibraryOptions o) { return withFileSystem(o, refusingWritesOf("project.json")); },
                           "project-write-failed", "Could not write imported PALLO project state." },
        FrameFailureCase { "validation",
                           [](ProjectLibraryOptions o)
                           {
                               // The write reports success but stores a lone "{", which is not
                               // complete JSON. The expected code is therefore the one for reading
                               // the project and not the one for writing it.
                               auto files = std::make_shared<AlteringFileSystem>();
                               files->alter = [](const juce::File& file)
                               { return file.getFileName() == "project.json"; };
                               return withFileSystem(o, files);
                           },
                           "project-read-failed", "" },
        FrameFailureCase { "promotion",
                           [](ProjectLibraryOptions o)
                           {
                               auto files = std::make_shared<ScriptedFileSystem>();
                               // Returning false refuses every move, whatever its number and
                               // paths. The finished package cannot reach the library, and the
                               // import has to clear it away again.
                               files->beforeMove = [](int, const juce::File&, const juce::File&) { return false; };
                               return withFileSystem(o, files);
                           },
                           "import-promote-failed", "Could not move the imported PALLO project into the library." }),
    [](const testing::TestParamInfo<FrameFailureCase>& info) { return info.param.name; });

// Obtains the expected result by validating a comparable damaged package directly, so the test
// holds even if the validator's wording changes.
TEST_F(PalloImportFrameTest, AValidationFailureComesBackAsTheValidatorGaveIt)
{
    auto files = std::make_shared<AlteringFileSystem>();
    files->alter = [](const juce::File& file) { return file.getFileName() == "project.json"; };

    const auto damaged = temporary.file("damaged.nolkstudio");
    // Also creates the package folder itself, since createDirectory makes missing parents. The two
    // writes below rely on that folder.
    damaged.getChildFile("assets").createDirectory();
    writeBytes(damaged.getChildFile("manifest.json"), "{}");
    // The same single brace that AlteringFileSystem stores, so both validations meet the same
    // unreadable state.
    writeBytes(damaged.getChildFile("project.json"), "{");
    // Passes "load" because that is the operation an import reports, which keeps the two results
    // comparable.
    const auto expected = service().validatePackage(damaged, "load");

    const auto result = serviceWith(files).importProject(palloFile("Beat.pallo"));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, expected.code);
    EXPECT_EQ(result.message, expected.message);
    // Warnings are compared too, so the import may neither drop the validator's nor add its own.
    EXPECT_EQ(result.warnings, expected.warnings);
}
} // namespace
