/*
 * Saves one package from staged files, saves a second one from the first with a list of dropped
 * names, and compares both packages and the staging folder to show that the list touches the new
 * package alone.
 */
#include "project/ProjectLibraryService.h"
#include "tests/project/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::project::test;

namespace
{

class PackageSaveDroppedAssetsTest : public LibraryFixture {};

TEST_F(PackageSaveDroppedAssetsTest, OnlyTheNewPackageLosesTheNamedAssetFiles)
{
    const auto first = packageNamed("First");
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/kick.wav"), "KICK"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/old.wav"), "OLD"));
    ASSERT_TRUE(writeBytes(stagingRoot().getChildFile("assets/staged-old.wav"), "STAGED"));
    // Source and target are the same path, which holds nothing yet, so the three files of this
    // package come from staging.
    ASSERT_TRUE(service().savePackage(ProjectDocument(projectNamed("First", "kick.wav")), first, stagingRoot(), first).ok);

    // Paths outside the assets folder are not assets, whatever they name.
    const std::vector<std::string> dropped { "assets/old.wav", "assets/staged-old.wav", "assets/../project.json",
                                             "manifest.json", "assets/absent.wav", "assets/" };
    // The staged files are still there, so each dropped sample could reach the second package by
    // two routes, carried from the first or copied from staging, and both must be closed.
    const auto second = packageNamed("Second");
    const auto result = service().savePackage(ProjectDocument(projectNamed("Second", "kick.wav")), second,
                                              stagingRoot(), first, dropped);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(entryNames(second.getChildFile("assets")), std::vector<std::string> { "kick.wav" });
    EXPECT_TRUE(second.getChildFile("manifest.json").existsAsFile());
    EXPECT_TRUE(second.getChildFile("project.json").existsAsFile());
    EXPECT_EQ(entryNames(first.getChildFile("assets")),
              (std::vector<std::string> { "kick.wav", "old.wav", "staged-old.wav" })) << "the source package is left alone";
    EXPECT_EQ(readBytes(stagingRoot().getChildFile("assets/staged-old.wav")), "STAGED");
}

} // namespace
