// The real application with a fresh home on a private 1280 x 720 virtual X display: a folder of
// samples made while it runs is listed the first time BROWSER shows the home folder; a folder
// made and removed while the page shows comes and goes without a click; a double click opens the
// one folder it lands on (Samples, not the folder that the new listing puts under the second
// click), and a double click on ".." climbs one level.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/support/GeneratedAudioFiles.h"

#include "desktop/browser/BrowserEntryListing.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

class BrowserFolderListingEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        page = std::make_unique<BrowserPageOnScreen>(app.content());
    }

    // The rows the page lists for a folder: ".." and what the folder holds that it shows.
    static int rowsFor(const juce::File& folder)
    {
        const auto content = nolk::desktop::BrowserEntryListing::readFolder(folder);
        return 1 + static_cast<int>(content.folders.size() + content.audioFiles.size());
    }
    int rowIndexOf(const juce::File& child) const
    {
        const auto content = nolk::desktop::BrowserEntryListing::readFolder(child.getParentDirectory());
        const auto found = std::find(content.folders.begin(), content.folders.end(), child);
        return found == content.folders.end() ? -1 : 1 + static_cast<int>(found - content.folders.begin());
    }
    juce::Rectangle<int> row(int index) const { return browserListRow(page->layout, index); }
    bool listShows(int count) const { return browserListShows(app.capture(), page->layout, count); }
    bool doubleClickRow(int index) const
    {
        return app.moveTo(row(index).getCentre()) && app.input().clickRepeatedly(2, 60ms);
    }

    ApplicationUnderTest app { {} };
    std::unique_ptr<BrowserPageOnScreen> page;
};

TEST_F(BrowserFolderListingEndToEndTest, TheListShowsTheFolderAsItIsAndADoubleClickOpensOneFolder)
{
    // Made after the start, before the page first shows: Samples holds three folders and a WAV.
    const auto home = app.home();
    const auto samples = home.getChildFile("Samples");
    for (const auto* name : { "Samples/Bass", "Samples/Drums", "Samples/Keys" })
        ASSERT_TRUE(home.getChildFile(name).createDirectory());
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(samples.getChildFile("Hit.wav"),
                                              { 48000.0, 1, 4800, 16, GeneratedAudioFiles::sine(220.0, 48000.0, 0.5f) }));
    const auto rest = page->layout.tagsLabel.getCentre();
    const int homeRows = rowsFor(home);
    ASSERT_TRUE(clickUntilShown(app, page->browserButton.getCentre(), rest, [&] { return listShows(homeRows); }))
        << "BROWSER does not list the " << homeRows << " rows the home folder holds now";
    app.screenshot("browser-listing-first-shown.png");

    // A folder made while the page shows comes without a click, and goes when removed.
    const auto zeta = home.getChildFile("Zeta");
    ASSERT_TRUE(zeta.createDirectory());
    EXPECT_TRUE(waitUntil([&] { return listShows(homeRows + 1); }, 20s)) << "the new folder was not listed";
    app.screenshot("browser-listing-folder-made.png");
    ASSERT_TRUE(zeta.deleteRecursively());
    EXPECT_TRUE(waitUntil([&] { return listShows(homeRows); }, 20s)) << "the removed folder stayed listed";

    // A double click on Samples opens Samples: "..", three folders and the WAV. Its second click
    // lands on Drums or Keys in the new listing, which must stay closed (they are empty).
    const int samplesRow = rowIndexOf(samples);
    ASSERT_GT(samplesRow, 0);
    ASSERT_TRUE(doubleClickRow(samplesRow));
    app.moveTo(rest);
    EXPECT_TRUE(waitUntil([&] { return listShows(5); }, 20s)) << "the double click did not open Samples";
    // Real time in which a second folder that opened would show: nothing shows that none will.
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(listShows(5)) << "the double click opened a second folder";
    app.screenshot("browser-listing-double-click-samples.png");

    // On "..", one level up: the home folder again, not its parent.
    ASSERT_TRUE(doubleClickRow(0));
    app.moveTo(rest);
    EXPECT_TRUE(waitUntil([&] { return listShows(homeRows); }, 20s)) << "the double click on .. did not show the home";
    // Real time in which a second climb would show.
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(listShows(homeRows)) << "the double click on .. climbed two levels";
    app.screenshot("browser-listing-double-click-parent.png");
}

} // namespace
