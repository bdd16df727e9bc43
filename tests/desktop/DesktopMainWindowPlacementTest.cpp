// Where the main window opens, the one-time growth for the custom chrome, and
// when its bounds are stored.
#include "desktop/shell/DesktopMainWindowPlacement.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
using nolk::desktop::growForCustomChrome;
using nolk::desktop::persistMainWindowBounds;
using nolk::desktop::resolveInitialMainWindowBounds;

// The area starts 25 down and is 875 high, so its bottom edge is at 900. The expected values below
// are worked out from that.
const std::vector<Rectangle<int>> laptop { { 0, 25, 1440, 875 } };
// The second display spans x from 1440 to 3360 and y from 0 to 1080, so its top and bottom both
// differ from the first one's.
const std::vector<Rectangle<int>> twoDisplays { { 0, 25, 1440, 875 }, { 1440, 0, 1920, 1080 } };

class DesktopMainWindowPlacementTest : public ::testing::Test
{
protected:
    // Each call reads the file anew, so a value seen through a fresh object has really reached the
    // disk and is not just held in memory.
    std::unique_ptr<juce::PropertiesFile> openSettings() const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return std::make_unique<juce::PropertiesFile>(file, options);
    }

    void store(const juce::String& key, const juce::var& value) const
    {
        auto settings = openSettings();
        settings->setValue(key, value);
        ASSERT_TRUE(settings->save());
    }

    // Must stay above file, whose initialiser uses it.
    nolk::test::TemporaryFolder folder;
    juce::File file = folder.file("Nolk Studio.settings");
};

// The height grows by 28, first downwards and then upwards for what does not fit. With y = 190 and
// height 700 the bottom is at 890, which leaves 10 below, so the top moves up by the other 18 to
// 172. A window that fills its area has no room either way and stays as it is.
TEST_F(DesktopMainWindowPlacementTest, GrowsIntoTheRoomBelowThenAbove)
{
    const struct
    {
        const char* name;
        Rectangle<int> bounds;
        std::vector<Rectangle<int>> areas;
        Rectangle<int> expected;
    } cases[] = {
        { "room below", { 100, 100, 1000, 700 }, laptop, { 100, 100, 1000, 728 } },
        { "touching the bottom", { 100, 200, 1000, 700 }, laptop, { 100, 172, 1000, 728 } },
        { "ten below, the rest above", { 100, 190, 1000, 700 }, laptop, { 100, 172, 1000, 728 } },
        { "filling the area", { 0, 25, 1440, 875 }, laptop, { 0, 25, 1440, 875 } },
        { "twenty below, eight above", { 1500, 300, 800, 760 }, twoDisplays, { 1500, 292, 800, 788 } },
        { "centre on the second display", { 1400, 300, 200, 760 }, twoDisplays, { 1400, 272, 200, 788 } },
        { "on no display: the main one", { 5000, 5000, 800, 600 }, twoDisplays, { 5000, 4972, 800, 628 } },
        { "no displays at all", { 100, 100, 800, 600 }, {}, { 100, 100, 800, 600 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(growForCustomChrome(c.bounds, c.areas), c.expected);
    }
}

// The growth must happen once in the life of the settings file. Without the stored flag, every
// start would add another 28 to the height.
TEST_F(DesktopMainWindowPlacementTest, StoredBoundsAreGrownOnceAndKept)
{
    store("desktop.window.bounds", "100,100,1000,700");

    auto settings = openSettings();
    EXPECT_EQ(resolveInitialMainWindowBounds(*settings, laptop), Rectangle<int>(100, 100, 1000, 728));
    settings.reset();

    // Saved at once, with the grown bounds: a window that is never moved keeps them.
    settings = openSettings();
    EXPECT_TRUE(settings->getBoolValue("desktop.window.customChromeHeightAdjusted"));
    EXPECT_EQ(settings->getValue("desktop.window.bounds"), "100,100,1000,728");
    // The flag is set by now, so a second resolve returns the bounds unchanged although there is
    // still room below.
    EXPECT_EQ(resolveInitialMainWindowBounds(*settings, laptop), Rectangle<int>(100, 100, 1000, 728));
    EXPECT_EQ(settings->getValue("desktop.window.bounds"), "100,100,1000,728");
}

// Bounds that cannot be used are ignored but not overwritten, and the flag stays unset so that the
// growth is still due later. "10,,800,600" lacks a number, 3000 + 1000 runs past the right edge at
// 3360, and 1000 + 1000 crosses from one display to the other at 1440.
TEST_F(DesktopMainWindowPlacementTest, UnusableStoredBoundsFillTheMainDisplayAndMigrateNothing)
{
    for (const char* stored : { "", "10,20,239,160", "10,,800,600", "3000,100,1000,700", "1000,100,1000,700" })
    {
        SCOPED_TRACE(stored);
        file.deleteFile();
        if (*stored != 0)
            store("desktop.window.bounds", stored);
        auto settings = openSettings();
        EXPECT_EQ(resolveInitialMainWindowBounds(*settings, twoDisplays), twoDisplays.front());
        // With no display to fill, a fixed rectangle is the last resort.
        EXPECT_EQ(resolveInitialMainWindowBounds(*settings, {}), Rectangle<int>(80, 80, 1280, 720));
        // Dropped before the file is read again, so that anything this object might still write on
        // destruction is covered by the checks below.
        settings.reset();
        EXPECT_FALSE(openSettings()->containsKey("desktop.window.customChromeHeightAdjusted"));
        EXPECT_EQ(openSettings()->getValue("desktop.window.bounds"), juce::String(stored)) << "left as it was";
    }
}

// There is plenty of room below at this position, so a height still at 600 and not 628 shows that
// the flag alone prevents the growth.
TEST_F(DesktopMainWindowPlacementTest, AfterTheMigrationStoredBoundsOpenAsTheyAre)
{
    store("desktop.window.customChromeHeightAdjusted", true);
    store("desktop.window.bounds", "1500,10,800,600");
    auto settings = openSettings();
    EXPECT_EQ(resolveInitialMainWindowBounds(*settings, twoDisplays), Rectangle<int>(1500, 10, 800, 600));
}

TEST_F(DesktopMainWindowPlacementTest, OnlyBoundsWhollyOnOneDisplayAreStored)
{
    auto settings = openSettings();
    EXPECT_TRUE(persistMainWindowBounds(*settings, { 1500, 10, 800, 600 }, twoDisplays));
    EXPECT_EQ(openSettings()->getValue("desktop.window.bounds"), "1500,10,800,600") << "saved to disk at once";

    // This one spans x from 1000 to 1800 and so lies across both displays. The next starts left of
    // the first display, and the last has no display to lie on. A refused call must leave the
    // earlier stored value alone.
    EXPECT_FALSE(persistMainWindowBounds(*settings, { 1000, 10, 800, 600 }, twoDisplays));
    EXPECT_FALSE(persistMainWindowBounds(*settings, { -100, 30, 800, 600 }, twoDisplays));
    EXPECT_FALSE(persistMainWindowBounds(*settings, { 100, 100, 800, 600 }, {}));
    EXPECT_EQ(openSettings()->getValue("desktop.window.bounds"), "1500,10,800,600");
}

} // namespace
