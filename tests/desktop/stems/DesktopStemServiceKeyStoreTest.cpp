/*
 * Runs the license key store against real files in a temporary folder and looks at what is left on
 * disk: the text, the permission bits, the links and the old settings entry. Each test starts with
 * its own folder and a store bound to one path inside it. The permission checks use the POSIX
 * calls stat and chmod.
 */
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nolk::desktop
{
namespace
{

// Masks off the file type bits, so a regular file of mode 0100600 gives 0600. A file that cannot
// be examined gives -1, which no expected mode can equal.
int permissionsOf(const juce::File& file)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 0777);
}

class StemServiceKeyStoreTest : public ::testing::Test
{
protected:
    // The order of these members matters: the key file's path is made from the folder, and the
    // store from that path.
    nolk::test::TemporaryFolder folder;
    juce::File keyFile = folder.file("app/stem-service.key");
    DesktopStemServiceKeyStore store { keyFile };
};

TEST_F(StemServiceKeyStoreTest, AStoredKeyIsReadBackCleanedFromAFileOnlyTheUserCanRead)
{
    EXPECT_EQ(store.aiStemsLicenseKey(), "");
    ASSERT_TRUE(store.storeLicenseKey("  sentinel-key-4711\r\n"));
    EXPECT_EQ(store.aiStemsLicenseKey(), "sentinel-key-4711");
    EXPECT_EQ(permissionsOf(keyFile), 0600);

    // A file made readable by others is made private again by the next store.
    ASSERT_EQ(::chmod(keyFile.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(store.storeLicenseKey("other-key"));
    EXPECT_EQ(permissionsOf(keyFile), 0600);

    // Blanks and line breaks alone are no key, and storing one removes the file.
    ASSERT_TRUE(keyFile.replaceWithText(" \r\n \n"));
    EXPECT_EQ(store.aiStemsLicenseKey(), "");
    ASSERT_TRUE(store.storeLicenseKey(" \n"));
    EXPECT_FALSE(keyFile.exists());
}

TEST_F(StemServiceKeyStoreTest, AStoreNeverWritesThroughALink)
{
    const auto target = folder.file("elsewhere.txt");
    ASSERT_TRUE(target.replaceWithText("untouched"));
    ASSERT_TRUE(keyFile.getParentDirectory().createDirectory());
    // JUCE makes the link at the path passed in, so keyFile becomes the link and target is what it
    // points to.
    ASSERT_TRUE(target.createSymbolicLink(keyFile, true));
    EXPECT_FALSE(store.storeLicenseKey("sentinel-key-4711"));
    EXPECT_EQ(target.loadFileAsString(), "untouched");
    // The target does hold text, so an empty key shows that reading does not follow the link
    // either.
    EXPECT_EQ(store.aiStemsLicenseKey(), "");
}

TEST_F(StemServiceKeyStoreTest, AKeyInTheSettingsFileMovesToTheKeyFile)
{
    juce::PropertySet settings;
    settings.setValue(DesktopStemServiceKeyStore::legacySettingsKey, " sentinel-key-4711\n");
    store.moveKeyOutOfSettings(settings);
    EXPECT_FALSE(settings.containsKey(DesktopStemServiceKeyStore::legacySettingsKey));
    EXPECT_EQ(store.aiStemsLicenseKey(), "sentinel-key-4711");
    EXPECT_EQ(permissionsOf(keyFile), 0600);

    // A key already in the file is kept; the settings entry goes all the same.
    settings.setValue(DesktopStemServiceKeyStore::legacySettingsKey, "older-key");
    store.moveKeyOutOfSettings(settings);
    EXPECT_FALSE(settings.containsKey(DesktopStemServiceKeyStore::legacySettingsKey));
    EXPECT_EQ(store.aiStemsLicenseKey(), "sentinel-key-4711");
}

TEST_F(StemServiceKeyStoreTest, AKeyThatCannotBeStoredStaysInTheSettingsRatherThanBeingLost)
{
    // A plain file takes the name of the parent folder, so the key file cannot be created and the
    // settings entry stays the only copy of the key.
    ASSERT_TRUE(folder.file("app").replaceWithText("a file where the folder should be"));
    juce::PropertySet settings;
    settings.setValue(DesktopStemServiceKeyStore::legacySettingsKey, "sentinel-key-4711");
    store.moveKeyOutOfSettings(settings);
    EXPECT_EQ(settings.getValue(DesktopStemServiceKeyStore::legacySettingsKey), "sentinel-key-4711");
}

} // namespace
} // namespace nolk::desktop
