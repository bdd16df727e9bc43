/*
 * Pins where a session's assets resolve: in a staging root inside the operations folder until the
 * package's folder exists on disk, and in the package from then on. Each test steers one object
 * through movePackage or replaceProject and asks it again after each step.
 */
#include "runtime/SessionPackageLocations.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{

TEST(SessionPackageLocations, AssetsResolveUnderThePackageOnlyOnceItsFolderIsThere)
{
    nolk::test::TemporaryFolder operations;
    nolk::test::TemporaryFolder library;
    SessionPackageLocations locations(operations.folder());

    EXPECT_TRUE(locations.stagingRoot().isAChildOf(operations.folder()));
    EXPECT_FALSE(locations.hasPackage());
    EXPECT_EQ(locations.assetRoot(), locations.stagingRoot());

    const auto package = library.file("Song.nolk");
    locations.movePackage(package);
    // Naming a package is not enough: the answer follows the disk, so it changes below once the
    // directory is created, with no further call to `locations`.
    EXPECT_FALSE(locations.hasPackage()) << "a package whose folder is missing holds no assets";
    EXPECT_EQ(locations.assetRoot(), locations.stagingRoot());

    ASSERT_TRUE(package.createDirectory().wasOk());
    EXPECT_TRUE(locations.hasPackage());
    EXPECT_EQ(locations.assetRoot(), package);
    EXPECT_TRUE(locations.assetStore().hasSavedPackage());
}

TEST(SessionPackageLocations, AnotherProjectGetsAStagingRootOfItsOwn)
{
    nolk::test::TemporaryFolder operations;
    SessionPackageLocations locations(operations.folder());
    const auto firstStagingRoot = locations.stagingRoot();
    locations.movePackage(operations.file("saved"));
    EXPECT_EQ(locations.stagingRoot(), firstStagingRoot) << "a save keeps the staging root";

    locations.replaceProject({});

    // A new root keeps the next project's unsaved files apart from the first one's.
    EXPECT_NE(locations.stagingRoot(), firstStagingRoot);
    EXPECT_TRUE(locations.stagingRoot().isAChildOf(operations.folder()));
    EXPECT_EQ(locations.package(), juce::File());
}

} // namespace nolk::runtime
