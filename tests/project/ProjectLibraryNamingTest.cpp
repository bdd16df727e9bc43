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

INSTANTIATE_TEST_SUITE_P(
    Cases, SanitisePackageNameTest,
    testing::Values(NameCase { "separators become hyphens and ends are trimmed", "  My: Song/1 ", "My- Song-1" },
                    NameCase { "backslash becomes a hyphen", "Left\\Right", "Left-Right" },
                    NameCase { "accented letters are dropped", juce::String::fromUTF8("Caf\xc3\xa9"), "Caf" },
                    NameCase { "only symbols gives the default", "???", "NEW PROJECT" },
                    NameCase { "empty gives the default", "", "NEW PROJECT" },
                    NameCase { "blanks left after dropping are trimmed", juce::String::fromUTF8("\xc3\xa9 Beat \xc3\xa9"), "Beat" },
                    NameCase { "allowed punctuation and case are kept", "Beat_(Take 2).v1-B", "Beat_(Take 2).v1-B" },
                    NameCase { "a home-folder tilde is dropped", "~root", "root" }),
    [](const testing::TestParamInfo<NameCase>& info) {
        return juce::String(info.param.name).retainCharacters("abcdefghijklmnopqrstuvwxyz").toStdString() + std::to_string(info.index);
    });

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

    for (const auto& folder : GetParam().folders)
        ASSERT_TRUE(temporary.file(folder).createDirectory().wasOk());

    for (const auto& file : GetParam().files)
        ASSERT_TRUE(writeBytes(temporary.file(file), "zip"));

    const auto before = nolk::project::test::snapshotTree(temporary.folder());
    const auto location = ProjectLibraryService::uniquePackageLocation(temporary.folder(), GetParam().projectName);

    EXPECT_EQ(location, temporary.file(GetParam().expected));
    EXPECT_EQ(ProjectLibraryService::uniqueExportLocation(temporary.folder(), GetParam().projectName), location);
    EXPECT_EQ(nolk::project::test::snapshotTree(temporary.folder()), before) << "naming creates nothing";
}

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
    ASSERT_TRUE(nolk::project::test::makeLink(temporary.file("Demo.nolkstudio"), temporary.file("nowhere")));

    EXPECT_EQ(ProjectLibraryService::uniquePackageLocation(temporary.folder(), "Demo"), temporary.file("Demo (2).nolkstudio"));
}

struct ContainerCase
{
    std::string name;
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

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyContainerTest,
    testing::Values(
        ContainerCase { "nothing", [](const auto& t) { return t.file("Song.nolkstudio"); }, ProjectContainerKind::missing },
        ContainerCase { "a zip file with the package ending",
                        [](const auto& t) {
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
    void set(const char* name, const std::optional<juce::String>& value)
    {
        const char* old = std::getenv(name);
        saved.push_back({ name, old != nullptr ? std::optional<std::string>(old) : std::nullopt });

        if (value)
            ::setenv(name, value->toRawUTF8(), 1);
        else
            ::unsetenv(name);
    }

    ~EnvironmentOverride()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                ::setenv(it->first, it->second->c_str(), 1);
            else
                ::unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(ProjectLibraryPathsTest, LibraryAndExportFoldersLieInTheDocumentsFolder)
{
    nolk::test::TemporaryFolder home;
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
    environment.set("HOME", temporary.file("home").getFullPathName());
    environment.set("TMPDIR", temporary.file("tmp").getFullPathName());
    environment.set("XDG_RUNTIME_DIR", c.runtimeFolderSet ? std::optional(temporary.file("run").getFullPathName()) : std::nullopt);
    environment.set("XDG_CACHE_HOME", c.cacheHomeSet ? std::optional(temporary.file("cache").getFullPathName()) : std::nullopt);

    EXPECT_EQ(ProjectLibraryPaths::temporaryProjectDirectory(), temporary.file(c.expected));
}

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

    EXPECT_FALSE(ProjectLibraryPaths::temporaryProjectDirectory().isAChildOf(temporary.file("tmp")));
}
} // namespace
