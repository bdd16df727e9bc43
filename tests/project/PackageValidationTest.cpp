/*
 * Feeds damaged and complete package folders to the library service and compares the reported
 * operation, code, message and location with literal values. A case starts from a complete
 * package, spoils one part, has it written to disk, and is then validated under three operation
 * names between two snapshots of the library tree. The load tests go through the full read as
 * well, so they also cover the project file's bytes and the loaded model. The last tests pin the
 * manifest text down to its line ends.
 */
#include "project/PackageManifest.h"
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{
// A package folder with what the case asks for; each part is left out when not wanted.
struct PackageParts
{
    // When false, this wins over every other part: makePackage returns before it looks at them.
    bool folder { true };
    bool manifest { true };
    // Takes precedence over manifest, so a case need not clear that flag too.
    bool manifestIsFolder { false };
    // No value means the file is not written, while an empty string writes an empty file; the two
    // lead to different codes.
    std::optional<std::string> projectJson { projectText(projectNamed("Demo")) };
    bool assets { true };
    bool assetsIsFile { false };
};

juce::File makePackage(const juce::File& package, const PackageParts& parts)
{
    if (! parts.folder)
    {
        // Puts a file at the package's own path, so the path exists and only the directory check
        // can tell the difference.
        writeBytes(package, "PK not a folder");
        return package;
    }

    package.createDirectory();

    if (parts.manifestIsFolder)
        package.getChildFile("manifest.json").createDirectory();
    else if (parts.manifest)
        writeBytes(package.getChildFile("manifest.json"), PackageManifest::text());

    if (parts.projectJson)
        writeBytes(package.getChildFile("project.json"), *parts.projectJson);

    if (parts.assetsIsFile)
        writeBytes(package.getChildFile("assets"), "");
    else if (parts.assets)
        package.getChildFile("assets").createDirectory();

    return package;
}

// Both code and message are compared for exact equality, so rewording a message in the service
// means changing it here.
struct ValidationCase
{
    std::string name;
    PackageParts parts;
    std::string code;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name, which the generated
// test names leave out.
void PrintTo(const ValidationCase& c, std::ostream* out) { *out << c.name; }

// LibraryFixture already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second testing::Test base.
class PackageValidationTest : public LibraryFixture, public testing::WithParamInterface<ValidationCase> {};

TEST_P(PackageValidationTest, RefusesWithTheFirstFailingCheck)
{
    const auto package = makePackage(packageNamed("Demo"), GetParam().parts);
    // Taken after makePackage, so the setup's own writes do not count as changes.
    const auto before = snapshotTree(library());

    // The operation name is only echoed in the result; the code and message must be the same for
    // all three.
    for (const auto* operation : { "load", "inspect", "export" })
    {
        const auto result = service().validatePackage(package, operation);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.operation, operation);
        EXPECT_EQ(result.code, GetParam().code);
        EXPECT_EQ(result.message, GetParam().message);
        EXPECT_EQ(result.packageLocation, juce::File());
    }

    EXPECT_EQ(snapshotTree(library()), before) << "validation changes nothing";
}

// Applies the change to a complete package, so whatever the case does not mention stays valid and
// cannot cause the refusal.
PackageParts parts(std::function<void(PackageParts&)> change)
{
    PackageParts result;
    change(result);
    return result;
}

// The plain file also lacks a manifest, a project and assets, yet must report
// not-package-directory, which fixes that check as the earliest. The newer-format case supplies a
// group so that the missing-groups message cannot apply. Case names contain spaces, which
// GoogleTest does not accept in test names, so the generator builds "case0", "case1" and so on
// from the index.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageValidationTest,
    testing::Values(
        ValidationCase { "a plain file", parts([](auto& p) { p.folder = false; }), "not-package-directory",
                         "Project package is not a directory." },
        ValidationCase { "no manifest", parts([](auto& p) { p.manifest = false; }), "missing-manifest",
                         "Project package is missing manifest.json." },
        ValidationCase { "a manifest folder", parts([](auto& p) { p.manifestIsFolder = true; }), "missing-manifest",
                         "Project package is missing manifest.json." },
        ValidationCase { "no project.json", parts([](auto& p) { p.projectJson.reset(); }), "missing-project-json",
                         "Project package is missing project.json." },
        ValidationCase { "no assets", parts([](auto& p) { p.assets = false; }), "missing-assets",
                         "Project package is missing its assets directory." },
        ValidationCase { "assets is a file", parts([](auto& p) { p.assetsIsFile = true; }), "missing-assets",
                         "Project package is missing its assets directory." },
        ValidationCase { "empty project.json", parts([](auto& p) { p.projectJson = ""; }), "project-read-failed",
                         "Invalid Nolk Studio project JSON." },
        ValidationCase { "project.json without groups", parts([](auto& p) { p.projectJson = "{}"; }), "project-read-failed",
                         "Nolk Studio project JSON has no groups." },
        ValidationCase { "a newer format", parts([](auto& p) { p.projectJson = R"({"formatMajor": 1, "groups": [{"id": 1}]})"; }),
                         "project-read-failed", "Unsupported Nolk Studio project format version." }),
    [](const testing::TestParamInfo<ValidationCase>& info) { return "case" + std::to_string(info.index); });

class PackageLoadTest : public LibraryFixture {};

TEST_F(PackageLoadTest, AMissingFolderIsNotAPackageDirectory)
{
    const auto result = service().validatePackage(packageNamed("Nowhere"), "load");

    EXPECT_EQ(result.code, "not-package-directory");
    // Validation must not create the folder it was asked about.
    EXPECT_FALSE(packageNamed("Nowhere").exists());
}

TEST_F(PackageLoadTest, LoadingAPackageWithoutGroupsFailsAndLeavesProjectJsonByteIdentical)
{
    const auto package = makePackage(packageNamed("Demo"), parts([](auto& p) { p.projectJson = "{}"; }));

    const auto result = service().loadPackage(package);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "load");
    EXPECT_EQ(result.code, "project-read-failed");
    EXPECT_EQ(result.message, "Nolk Studio project JSON has no groups.");
    // A failed load must not rewrite the file, not even with equivalent JSON.
    EXPECT_EQ(readBytes(package.getChildFile("project.json")), "{}");
}

TEST_F(PackageLoadTest, AProjectFileAboveTheReadCapIsRefusedUnread)
{
    const auto package = makePackage(packageNamed("Demo"), {});
    // A sparse file: its size is over the cap though nothing was written.
    ASSERT_TRUE(writeBytes(package.getChildFile("project.json"), "{"));
    // Extends the file to 268,435,457 bytes, one more than 256 MiB. truncate is a POSIX call.
    ASSERT_EQ(::truncate(package.getChildFile("project.json").getFullPathName().toRawUTF8(), (off_t { 256 } << 20) + 1), 0);

    const auto result = service().loadPackage(package);

    EXPECT_EQ(result.code, "project-read-failed");
    EXPECT_EQ(result.message, "Invalid Nolk Studio project JSON.");
}

TEST_F(PackageLoadTest, AValidPackageLoadsWithItsWarningsInValidatorOrder)
{
    auto project = projectNamed("Demo", "missing-a.wav");
    // A copy, so the new path below does not alter the first pad. The dereference relies on
    // projectNamed giving that pad a sample when a file name is passed.
    nolk::domain::AudioSampleSource second = *project.groups()[0].padTracks()[0].audioSampleSource();
    second.asset.packageRelativeAssetPath = "assets/missing-b.wav";
    project.groups()[1].padTracks()[0].setAudioSampleSource(second);
    // parts() runs the lambda before it returns, so capturing project by reference is enough.
    const auto package = makePackage(packageNamed("Demo"), parts([&](auto& p) { p.projectJson = projectText(project); }));

    const auto result = service().loadPackage(package);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, "Project package is valid.");
    // The assets folder is created empty, so both referenced files are absent; each gives a
    // warning and the load still succeeds.
    EXPECT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.packageLocation, package);
    // The reference to the absent file stays in the loaded model instead of being cleared.
    EXPECT_EQ(result.document.model().groups()[1].padTracks()[0].audioSampleSource()->asset.packageRelativeAssetPath,
              "assets/missing-b.wav");
}
TEST(PackageManifestTest, AnImportedPackageNamesItsSourceOnASixthLine)
{
    // The extra key goes last, so the formatMinor line gains a comma, and the text still ends with
    // a line end.
    EXPECT_EQ(PackageManifest::textWithSourceFormat("koala"), "{\r\n"
                                                              "  \"kind\": \"nolkstudio-package\",\r\n"
                                                              "  \"formatMajor\": 0,\r\n"
                                                              "  \"formatMinor\": 8,\r\n"
                                                              "  \"sourceFormat\": \"koala\"\r\n"
                                                              "}\r\n");
}

TEST(PackageManifestTest, LineFeedsAreWrittenAsCarriageReturnLineFeed)
{
    // The "\r\n" after b stays as it is; adding a carriage return before every "\n" would give
    // "\r\r\n".
    EXPECT_EQ(withCrLfLineEnds("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(withCrLfLineEnds("\n"), "\r\n");
    // A last line without a line end does not gain one.
    EXPECT_EQ(withCrLfLineEnds("one line"), "one line");
}
} // namespace
