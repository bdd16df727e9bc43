/*
 * Checks how project names become package locations, how the content at a path is classified, and
 * which folders follow from the environment. Most checks are tables: a case struct holds the input
 * and the expected value, one test body runs per case, and PrintTo shows the case's name when it
 * fails. Tests that touch the disk work in a TemporaryFolder of their own, so cases do not see
 * each other's files. The folder tests change variables of the whole process, which
 * EnvironmentOverride puts back when the test ends.
 */
#include "project/ProjectLibraryPaths.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using nolk::project::test::writeBytes;

namespace
{
struct NameCase
{
    std::string name;
    juce::String input;
    juce::String expected;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class SanitisePackageNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SanitisePackageNameTest, KeepsOnlySafeCharacters)
{
    EXPECT_EQ(ProjectLibraryService::sanitisePackageName(GetParam().input), GetParam().expected);
}

// Trimming has to follow dropping: "* Beat ?" loses its symbols first, and the blanks then left at
// its ends go too, giving "Beat". Literals split as in "\x9f" "e Mix" keep the letter e from being
// read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitisePackageNameTest,
    testing::Values(NameCase { "separators become hyphens and ends are trimmed", "  My: Song/1 ", "My- Song-1" },
                    NameCase { "backslash becomes a hyphen", "Left\\Right", "Left-Right" },
                    NameCase { "letters of every script are kept", juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e Mix \xe9\x9f\xb3"),
                               juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e Mix \xe9\x9f\xb3") },
                    NameCase { "marks of a script stay with their letters", juce::String::fromUTF8("\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80"),
                               juce::String::fromUTF8("\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80") },
                    NameCase { "control and text-direction characters are dropped",
                               juce::String::fromUTF8("Beat\x01\xe2\x80\xae" "A\xc2\x85" "B\xe2\x80\xa8"), "BeatAB" },
                    NameCase { "a name of dots is no name", "..", "NEW PROJECT" },
                    NameCase { "a leading dot would hide the package", ".hidden", "hidden" },
                    NameCase { "only symbols gives the default", "???", "NEW PROJECT" },
                    NameCase { "empty gives the default", "", "NEW PROJECT" },
                    NameCase { "blanks left after dropping are trimmed", "* Beat ?", "Beat" },
                    NameCase { "allowed punctuation and case are kept", "Beat_(Take 2).v1-B", "Beat_(Take 2).v1-B" },
                    NameCase { "a home-folder tilde is dropped", "~root", "root" }),
    [](const testing::TestParamInfo<NameCase>& info) {
        // googletest accepts only letters, digits and underscores in a test name and wants each to
        // be unique. The text is therefore cut to its lower-case letters and the index is added:
        // "empty gives the default" becomes "emptygivesthedefault8".
        return juce::String(info.param.name).retainCharacters("abcdefghijklmnopqrstuvwxyz").toStdString() + std::to_string(info.index);
    });

// A file name holds 255 bytes: longer names are cut between two characters, never inside one,
// and leave room for what a save adds beside the package.
TEST(SanitisePackageNameLengthTest, LongNamesAreCutBetweenCharactersWithinTheByteCap)
{
    struct Case
    {
        juce::String unit;
        // UTF-8 length of unit; the byte checks below are worked out from it.
        int unitBytes;
    };
    for (const auto& c : { Case { "a", 1 }, Case { juce::String::fromUTF8("\xc3\xa9"), 2 },
                           Case { juce::String::fromUTF8("\xe9\x9f\xb3"), 3 },
                           Case { juce::String::fromUTF8("\xf0\x9f\x8e\xb5"), 4 } })
    {
        juce::String name;
        // Even at one byte each, 400 units exceed the cap of 200 bytes, so the name is cut in each
        // case.
        for (int i = 0; i < 400; ++i)
            name += c.unit;
        const auto cleaned = ProjectLibraryService::sanitisePackageName(name);
        const auto bytes = static_cast<int>(cleaned.getNumBytesAsUTF8());
        // The two bounds together demand the longest run of whole characters that fits. With three
        // bytes per unit, 66 units give 198 bytes; a 67th would make 201 and break the cap, while
        // 65 give 195, which is not above the lower bound of 197.
        EXPECT_LE(bytes, 200) << c.unitBytes;
        EXPECT_GT(bytes, 200 - c.unitBytes) << c.unitBytes;
        EXPECT_EQ(bytes % c.unitBytes, 0) << "cut inside a character";
        // The extra byte takes in the terminating zero.
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(cleaned.toRawUTF8(), bytes + 1));

        // The package, its staging and its backup folders can all be made.
        nolk::test::TemporaryFolder temporary;
        // The uncleaned name goes in, so this also shows that the cut is applied inside
        // uniquePackageLocation.
        const auto package = ProjectLibraryService::uniquePackageLocation(temporary.folder(), name);
        EXPECT_TRUE(package.createDirectory().wasOk()) << package.getFileName();
        // At the full 200 bytes, ".nolkstudio" adds 11 and this ending 19, which makes 230 of the
        // 255 bytes allowed.
        EXPECT_TRUE(temporary.file(package.getFileName() + ".backup-18f2c3a4b5c").createDirectory().wasOk());
        // The longest name of the three: the ending here adds 42 bytes to the 200 of the bare
        // name, 242 in all. Raising the cap by more than 13 would make this folder impossible to
        // create.
        EXPECT_TRUE(temporary.file(package.getFileNameWithoutExtension() + " (99).saving--18f2c3a4b5c-ffffffffffffffff")
                        .createDirectory()
                        .wasOk());
    }
}

// The folders and files are created before the call and stand for names already taken; expected is
// relative to the temporary folder.
struct LocationCase
{
    std::string name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    juce::String projectName;
    juce::String expected;
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

class UniquePackageLocationTest : public testing::TestWithParam<LocationCase> {};

TEST_P(UniquePackageLocationTest, TakesTheFirstFreeName)
{
    nolk::test::TemporaryFolder temporary;

    // Setup uses ASSERT, because a name that was not really taken would make the expected number
    // meaningless.
    for (const auto& folder : GetParam().folders)
        ASSERT_TRUE(temporary.file(folder).createDirectory().wasOk());

    for (const auto& file : GetParam().files)
        ASSERT_TRUE(writeBytes(temporary.file(file), "zip"));

    // Taken after the setup and before the first naming call, so a later difference can come only
    // from naming.
    const auto before = nolk::project::test::snapshotTree(temporary.folder());
    const auto location = ProjectLibraryService::uniquePackageLocation(temporary.folder(), GetParam().projectName);

    EXPECT_EQ(location, temporary.file(GetParam().expected));
    // The second call can give the same answer because the first reserves nothing: a name counts
    // as taken only once something exists there.
    EXPECT_EQ(ProjectLibraryService::uniqueExportLocation(temporary.folder(), GetParam().projectName), location);
    EXPECT_EQ(nolk::project::test::snapshotTree(temporary.folder()), before) << "naming creates nothing";
}

// Numbers start at 2 and the first free one wins, not the one after the highest: with Demo and
// Demo (3) present the answer is Demo (2). Files and folders block a name alike. The generated
// test names use the index alone, since the case texts hold blanks and commas.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniquePackageLocationTest,
    testing::Values(LocationCase { "free", {}, {}, "Demo", "Demo.nolkstudio" },
                    LocationCase { "folder taken", { "Demo.nolkstudio" }, {}, "Demo", "Demo (2).nolkstudio" },
                    LocationCase { "plain file taken", {}, { "Demo.nolkstudio" }, "Demo", "Demo (2).nolkstudio" },
                    LocationCase { "two taken, one a file", { "Demo.nolkstudio" }, { "Demo (2).nolkstudio" }, "Demo", "Demo (3).nolkstudio" },
                    LocationCase { "a gap is reused", { "Demo.nolkstudio", "Demo (3).nolkstudio" }, {}, "Demo", "Demo (2).nolkstudio" },
                    LocationCase { "the name is cleaned", {}, {}, " My: Song ", "My- Song.nolkstudio" },
                    LocationCase { "nothing usable", { "NEW PROJECT.nolkstudio" }, {}, "???", "NEW PROJECT (2).nolkstudio" }),
    [](const testing::TestParamInfo<LocationCase>& info) { return "case" + std::to_string(info.index); });

TEST(UniquePackageLocationTest, ADanglingLinkBlocksTheNameToo)
{
    nolk::test::TemporaryFolder temporary;
    // The target is never created. A check that follows links would report this path as absent,
    // although the name is in use in the folder.
    ASSERT_TRUE(nolk::project::test::makeLink(temporary.file("Demo.nolkstudio"), temporary.file("nowhere")));

    EXPECT_EQ(ProjectLibraryService::uniquePackageLocation(temporary.folder(), "Demo"), temporary.file("Demo (2).nolkstudio"));
}

struct ContainerCase
{
    std::string name;
    // Builds the content and returns the path to classify. It is a callable because the case table
    // is made before the test's temporary folder exists.
    std::function<juce::File(const nolk::test::TemporaryFolder&)> make;
    ProjectContainerKind expected;
};

void PrintTo(const ContainerCase& c, std::ostream* out) { *out << c.name; }

class IdentifyContainerTest : public testing::TestWithParam<ContainerCase> {};

TEST_P(IdentifyContainerTest, ClassifiesByContentNotByName)
{
    nolk::test::TemporaryFolder temporary;
    EXPECT_EQ(ProjectLibraryService::identifyContainer(GetParam().make(temporary)), GetParam().expected);
}

// Only a folder that holds both manifest.json and project.json as files counts as a package. The
// ending of its name does not matter, as the folder "Anything" shows, and a file is a plain file
// even with the package ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyContainerTest,
    testing::Values(
        ContainerCase { "nothing", [](const auto& t) { return t.file("Song.nolkstudio"); }, ProjectContainerKind::missing },
        ContainerCase { "a zip file with the package ending",
                        [](const auto& t) {
                            // Two bytes are no complete archive, so the kind is decided without a
                            // readable zip.
                            writeBytes(t.file("Song.nolkstudio"), "PK");
                            return t.file("Song.nolkstudio");
                        },
                        ProjectContainerKind::plainFile },
        ContainerCase { "an empty folder",
                        [](const auto& t) {
                            t.file("Song.nolkstudio").createDirectory();
                            return t.file("Song.nolkstudio");
                        },
                        ProjectContainerKind::other },
        ContainerCase { "project.json without manifest",
                        [](const auto& t) {
                            writeBytes(t.file("Song.nolkstudio/project.json"), "{}");
                            return t.file("Song.nolkstudio");
                        },
                        ProjectContainerKind::other },
        ContainerCase { "manifest.json that is a folder",
                        [](const auto& t) {
                            // createDirectory also makes the missing parent, so the package folder
                            // itself exists here.
                            t.file("Song.nolkstudio/manifest.json").createDirectory();
                            writeBytes(t.file("Song.nolkstudio/project.json"), "{}");
                            return t.file("Song.nolkstudio");
                        },
                        ProjectContainerKind::other },
        ContainerCase { "both files, any folder name",
                        [](const auto& t) {
                            writeBytes(t.file("Anything/manifest.json"), "{}");
                            writeBytes(t.file("Anything/project.json"), "{}");
                            return t.file("Anything");
                        },
                        ProjectContainerKind::packageFolder }),
    [](const testing::TestParamInfo<ContainerCase>& info) { return "case" + std::to_string(info.index); });

// Sets environment variables for one test and puts the old values back.
class EnvironmentOverride
{
public:
    // An empty optional removes the variable instead of setting it to an empty text. The name
    // pointer is kept until the destructor runs, so it must live that long; string literals do.
    void set(const char* name, const std::optional<juce::String>& value)
    {
        // The old value is copied before the change, because a later setenv or unsetenv may
        // invalidate the pointer from getenv.
        const char* old = std::getenv(name);
        saved.push_back({ name, old != nullptr ? std::optional<std::string>(old) : std::nullopt });

        if (value)
            ::setenv(name, value->toRawUTF8(), 1);
        else
            ::unsetenv(name);
    }

    ~EnvironmentOverride()
    {
        // Restored in reverse, so a variable set twice ends at its first value. If HOME was a and
        // was set to b and then c, the saved values are a and b; b is put back first, then a.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
        }
    }

private:
    // An empty optional marks a variable that did not exist, which differs from one set to an
    // empty text.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(ProjectLibraryPathsTest, LibraryAndExportFoldersLieInTheDocumentsFolder)
{
    nolk::test::TemporaryFolder home;
    // Declared after the folder and so destroyed before it: the variables are restored while the
    // folder they point into still exists.
    EnvironmentOverride environment;
    environment.set("HOME", home.folder().getFullPathName());

    EXPECT_EQ(ProjectLibraryPaths::documentsDirectory(), home.file("Documents"));
    EXPECT_EQ(ProjectLibraryPaths::projectLibraryDirectory(), home.file("Documents/Nolk Studio Projects"));
    EXPECT_EQ(ProjectLibraryPaths::exportDirectory(), home.file("Documents/Nolk Studio Exports"));
    EXPECT_TRUE(home.files().isEmpty()) << "naming a folder creates nothing";
}

struct OperationsFolderCase
{
    std::string name;
    // Whether "run" is made on disk. This is separate from the next flag, so the variable can name
    // a folder that is not there.
    bool runtimeFolderExists;
    bool runtimeFolderSet;
    bool cacheHomeSet;
    juce::String expected; // relative to the temporary folder
};

void PrintTo(const OperationsFolderCase& c, std::ostream* out) { *out << c.name; }

class OperationsFolderTest : public testing::TestWithParam<OperationsFolderCase> {};

TEST_P(OperationsFolderTest, PrefersThePrivateRuntimeFolderOverTheCache)
{
    nolk::test::TemporaryFolder temporary;
    const auto& c = GetParam();

    if (c.runtimeFolderExists)
    {
        ASSERT_TRUE(temporary.file("run").createDirectory().wasOk());
    }

    EnvironmentOverride environment;
    // Every location is directed below the temporary folder, so the settings of the machine
    // running the test cannot affect the answer.
    environment.set("HOME", temporary.file("home").getFullPathName());
    environment.set("TMPDIR", temporary.file("tmp").getFullPathName());
    environment.set("XDG_RUNTIME_DIR", c.runtimeFolderSet ? std::optional(temporary.file("run").getFullPathName()) : std::nullopt);
    environment.set("XDG_CACHE_HOME", c.cacheHomeSet ? std::optional(temporary.file("cache").getFullPathName()) : std::nullopt);

    EXPECT_EQ(ProjectLibraryPaths::temporaryProjectDirectory(), temporary.file(c.expected));
}

// A runtime folder counts only if it exists: set but missing, it gives way to the cache. The cache
// needs no folder on disk, since neither "cache" nor "home" is created in these cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperationsFolderTest,
    testing::Values(OperationsFolderCase { "runtime folder", true, true, true, "run/Nolk Studio Project Operations" },
                    OperationsFolderCase { "runtime folder missing on disk", false, true, true, "cache/Nolk Studio Project Operations" },
                    OperationsFolderCase { "no runtime folder", true, false, true, "cache/Nolk Studio Project Operations" },
                    OperationsFolderCase { "no cache home either", false, false, false, "home/.cache/Nolk Studio Project Operations" }),
    [](const testing::TestParamInfo<OperationsFolderCase>& info) { return "case" + std::to_string(info.index); });

TEST(OperationsFolderTest, NeverUsesTheSharedTemporaryFolder)
{
    nolk::test::TemporaryFolder temporary;
    EnvironmentOverride environment;
    environment.set("HOME", temporary.file("home").getFullPathName());
    environment.set("TMPDIR", temporary.file("tmp").getFullPathName());
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("XDG_CACHE_HOME", std::nullopt);

    // isAChildOf holds at any depth, so a folder nested deeper below tmp would fail as well.
    EXPECT_FALSE(ProjectLibraryPaths::temporaryProjectDirectory().isAChildOf(temporary.file("tmp")));
}
} // namespace
