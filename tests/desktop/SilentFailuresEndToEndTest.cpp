// What the real application says where it used to say nothing, on a private 1280 x 720 display
// with a fresh home: a project whose sample is missing from its package (a card once per load,
// the pad marked on the grid); files that are not audio or are cut short, dropped on a pad from
// another program's window (a card) or chosen in the BROWSER (the preview's reason); packages
// that cannot be loaded (marked in File > Load Recent and on the PROJECT page); and IMPORT FROM
// APP without the system's discovery service.
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ApplicationProblemCard.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ExternalFileDrag.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"

#include "domain/ProjectModel.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

// The colour in which the application marks what is missing, damaged or failed.
juce::Colour warningColour()
{
    return role(Role::transportRecordArmedText);
}

int warningPixels(const juce::Image& shot, Box area)
{
    return countNear(shot, area, warningColour(), 40);
}

ApplicationUnderTest::SeededWav tone(const char* assetId, double hz)
{
    return { assetId, { 48000.0, 2, 24000, 16, GeneratedAudioFiles::sine(hz, 48000.0, 0.8f) } };
}

TEST(SilentFailuresEndToEndTest, AMissingSampleIsSaidOnceOnLoadAndTheCellShowsIt)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    const auto kick = tone("kick", 60.0);
    // Referenced by two pads, in no package: the load warns twice, the card says it once.
    const auto lost = tone("lost", 220.0);
    auto model = nolk::domain::createDefaultDesktopProject();
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(kick));
    model.groups()[0].padTracks()[1].setAudioSampleSource(ApplicationUnderTest::sampleFor(lost));
    model.groups()[0].padTracks()[2].setAudioSampleSource(ApplicationUnderTest::sampleFor(lost));
    ASSERT_TRUE(app.seedPackage(std::move(model), "MISSING", { kick }).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const ApplicationProblemCard card(app);
    EXPECT_FALSE(card.shows());
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return card.shows(); }, 60s)) << "the load said nothing of the missing sample";
    app.screenshot("missing-sample-card.png");
    ASSERT_TRUE(card.dismiss());

    const auto cells = app.padGridCells();
    ASSERT_TRUE(waitUntil([&] { return warningPixels(app.capture(), cells[1]) > 20; }, 30s))
        << "pad A2 does not look missing";
    const auto shot = app.screenshot("missing-sample-grid.png");
    EXPECT_GT(warningPixels(shot, cells[2]), 20) << "pad A3 does not look missing";
    EXPECT_EQ(warningPixels(shot, cells[0]), 0) << "pad A1's sample is there";
    EXPECT_EQ(warningPixels(shot, cells[3]), 0) << "pad A4 is empty";
    // Once per load: the card does not come back by itself. Real time in which one that came back
    // would show: nothing shows that it will not.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(card.shows());
}

// Files for the drops and the browser: one that is not audio, one cut short.
struct BrokenFiles
{
    explicit BrokenFiles(juce::File where) : folder(std::move(where))
    {
        EXPECT_TRUE(folder.createDirectory());
        EXPECT_TRUE(notes.replaceWithText("these are notes, not audio"));
        // Its header says a quarter of a second; the file ends 56 bytes into the audio.
        EXPECT_TRUE(GeneratedAudioFiles::writeTruncatedWav(cut, tone("cut", 330.0).audio));
    }

    juce::File folder;
    juce::File notes = folder.getChildFile("notes.wav");
    juce::File cut = folder.getChildFile("cut.wav");
};

TEST(SilentFailuresEndToEndTest, AFileThatIsNotAudioOrIsCutShortDroppedOnAPadIsRefusedWithAWord)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    const BrokenFiles files { app.home().getChildFile("Samples/Broken") };
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const auto cells = app.padGridCells();
    const ApplicationProblemCard card(app);
    const auto screen = app.connection().windowBounds(app.mainWindow()).getPosition();
    for (const auto& [file, cell] : { std::pair { files.notes, 4 }, std::pair { files.cut, 5 } })
    {
        SCOPED_TRACE(file.getFileName());
        ExternalFileDrag drag(app, { file }, { 1140, 600, 120, 90 });
        ASSERT_TRUE(drag.shows()) << "the drag source window never showed";
        const auto before = app.capture().getClippedImage(cells[cell]).createCopy();
        const auto hovering = [&, &cell = cell] { return !sameImage(app.capture().getClippedImage(cells[cell]), before); };
        ASSERT_TRUE(drag.dragTo(screen + cells[cell].getCentre(), hovering))
            << "the cell never showed the hovering drag; the other program's drag: " << drag.state();
        ASSERT_TRUE(drag.release()) << "the other program's drag did not end";
        ASSERT_TRUE(waitUntil([&] { return card.shows(); }, 60s)) << "the refused drop said nothing";
        app.screenshot("refused-drop-" + file.getFileNameWithoutExtension() + ".png");
        ASSERT_TRUE(card.dismiss());
        EXPECT_TRUE(sameImage(app.capture().getClippedImage(cells[cell]), before)) << "the pad took the file";
    }
}

TEST(SilentFailuresEndToEndTest, TheBrowserSaysWhyAFileThatIsNotAudioOrIsCutShortDoesNotPreview)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    const BrokenFiles files { app.home().getChildFile("Samples/Broken") };
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    // BROWSER (home: "..", Samples), Samples, Broken ("..", cut.wav, notes.wav); each file chosen
    // says why.
    const BrowserPageOnScreen page(app.content());
    // The page's layout is in window coordinates already; clicks rest off the list, so that no
    // row is lit by the pointer.
    const auto row = [&](int index) { return browserListRow(page.layout, index); };
    const auto rest = page.layout.tagsLabel.getCentre();
    const auto listShows = [&](int count) {
        const auto shot = app.capture();
        const auto shown = [&](int index) {
            return near(shot.getPixelAt(row(index).getRight() - 20, row(index).getY() + 3), browserRowBackground, 3);
        };
        for (int index = 0; index < count; ++index)
            if (!shown(index))
                return false;
        return !shown(count);
    };
    ASSERT_TRUE(clickUntilShown(app, page.browserButton.getCentre(), rest, [&] { return listShows(2); })) << "the BROWSER page never showed";
    ASSERT_TRUE(clickUntilShown(app, row(1).getCentre(), rest, [&] { return listShows(2); })) << "Samples did not open";
    ASSERT_TRUE(clickUntilShown(app, row(1).getCentre(), rest, [&] { return listShows(3); })) << "Broken did not open";
    for (const int index : { 1, 2 })
    {
        const auto before = app.capture().getClippedImage(page.layout.previewPanel).createCopy();
        ASSERT_TRUE(clickUntilShown(app, row(index).getCentre(), rest, [&] {
            return !sameImage(app.capture().getClippedImage(page.layout.previewPanel), before);
        })) << "row " << index << " changed nothing in the preview";
        ASSERT_TRUE(waitUntil([&] { return warningPixels(app.capture(), page.layout.previewPanel) > 40; }, 30s))
            << "the preview of row " << index << " gave no reason";
        app.screenshot("browser-unreadable-" + juce::String(index) + ".png");
    }
}

TEST(SilentFailuresEndToEndTest, PackagesThatCannotBeLoadedAreMarkedInLoadRecentAndOnTheProjectPage)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    const auto good = app.seedPackage(nolk::domain::createDefaultDesktopProject(), "ALPHA", {});
    const auto bad = app.seedPackage(nolk::domain::createDefaultDesktopProject(), "BRAVO", {});
    ASSERT_TRUE(good.isDirectory() && bad.isDirectory());
    ASSERT_TRUE(bad.getChildFile("project.json").replaceWithText("{ \"formatVersion\": "));
    // ALPHA newest: the first row of the list.
    ASSERT_TRUE(bad.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    // Load Recent: the rows have names of the same length; the broken one's text is longer.
    const auto menus = app.menuBar();
    auto [fileMenu, fileRows] = menus.openMenu(0, 10);
    ASSERT_EQ(fileRows.size(), 10u) << "the File menu";
    const auto menuBounds = app.connection().windowBounds(fileMenu);
    const auto recentY = menuBounds.getY() + fileRows[2].centre();
    ASSERT_TRUE(XServerInput(app.displayName()).moveTo({ menuBounds.getX() + 40, recentY }));
    const auto rowHeight = fileRows[1].centre() - fileRows[0].centre();
    const Box list { menuBounds.getRight() + 8, recentY - rowHeight / 2 + 2, 400, 2 * rowHeight - 4 };
    std::vector<BrightRun> rows;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto shown = app.connection().captureScreen({ 0, 0, 1280, 720 });
            rows = brightRuns(shown.getClippedImage(list), list.withZeroOrigin(), true, 4, 2);
            if (rows.size() == 2)
                saveTestArtifact(shown, "load-recent-broken.png");
            return rows.size() == 2;
        },
        30s))
        << "the Load Recent list did not show two rows";
    const auto textWidth = [&](const BrightRun& row) {
        const auto columns = brightRuns(app.connection().captureScreen(list),
                                        { 0, row.first, list.getWidth(), row.last - row.first + 1 }, false, 1, 12);
        return columns.empty() ? 0 : columns.back().last - columns.front().first;
    };
    EXPECT_GT(textWidth(rows[1]), textWidth(rows[0]) + 60) << "BRAVO is not marked";
    ASSERT_TRUE(waitUntil(
        [&] {
            app.input().key("Escape");
            return waitUntil([&] { return app.connection().findViewableWindow("menu") == 0; }, 2s);
        },
        30s))
        << "the menus stayed";

    // The PROJECT page: BRAVO's row says it in the warning colour, ALPHA's does not.
    const auto local = app.content().withZeroOrigin();
    const auto panel = nolk::ui::calculateDesktopAppLayoutMetrics(local).modalBounds + app.content().getPosition();
    const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false).header;
    const auto gear = app.content().getPosition() + juce::Point<int>(header.getRight() - 40, header.getCentreY());
    ASSERT_TRUE(app.clickUntil(gear, [&] { return warningPixels(app.capture(), panel) > 40; }))
        << "the PROJECT page does not mark BRAVO";
    app.screenshot("project-page-broken.png");
}

TEST(SilentFailuresEndToEndTest, ImportFromAppSaysWhyPhonesCannotFindTheComputer)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto menus = app.menuBar();
    auto [fileMenu, fileRows] = menus.openMenu(0, 10);
    ASSERT_EQ(fileRows.size(), 10u) << "the File menu";
    const auto before = app.capture();
    ASSERT_TRUE(menus.choose(fileMenu, fileRows[3])) << "File > Import From App";
    ASSERT_TRUE(waitUntil([&] { return changedPixels(before, app.capture(), app.content()) > 50000; }, 60s))
        << "the panel did not open";
    // Without Avahi's daemon the advertisement fails; the hint comes from the server's thread,
    // and the panel says it in a wrapped sentence just over IMPORT and REJECT (which stay off
    // while no phone asks anything), in the band where the panel has nothing else to draw.
    const auto content = app.content();
    const int cardHeight = std::min(content.getHeight(), 676) - 36;
    const int cardBottom = content.getY() + (content.getHeight() - cardHeight) / 2 + cardHeight;
    const Box sentence { content.getCentreX() - 282, cardBottom - 16 - 52 - 70, 564, 70 };
    const auto secondary = role(Role::secondaryText);
    const auto lines = [&] {
        return brightRuns(app.capture().getClippedImage(sentence), sentence.withZeroOrigin(), true, 4, 2);
    };
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), sentence, secondary, 40) > 200 && lines().size() == 2; },
                          60s))
        << "the panel does not say why phones cannot find the computer";
    app.screenshot("import-from-app-no-discovery.png");
}

} // namespace
