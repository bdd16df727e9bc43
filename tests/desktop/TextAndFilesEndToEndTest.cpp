// The real application with a fresh home on a private 1280 x 720 display: pad names drawn whole
// (CJK through the system's fallback font, a long name's end behind an ellipsis, upper-casing by
// the full Unicode rules in the channel strip), Help opening the guide that ships beside the
// executable through xdg-open, and the waveform peak cache kept under XDG_CONFIG_HOME.
#include "tests/desktop/ApplicationProblemCard.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/desktop/XdgOpenStandIn.h"
#include "tests/support/ImageComparison.h"

#include "domain/ProjectModel.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

// The band of a cell where its name is drawn, centred, clear of the number above and the mark
// below.
Box nameBand(Box cell)
{
    return { cell.getX() + 6, cell.getCentreY() - 7, cell.getWidth() - 12, 14 };
}

TEST(TextAndFilesEndToEndTest, NamesAreDrawnWholeInEveryScriptAndUpperCasedByUnicode)
{
    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    auto model = nolk::domain::createDefaultDesktopProject();
    auto& pads = model.groups()[0].padTracks();
    // Four CJK characters, and four code points no font has: drawn as replacement characters,
    // they look alike.
    pads[0].setCustomName(juce::String::fromUTF8("音楽鼓声").toStdString());
    pads[1].setCustomName(juce::String::repeatedString(juce::String::charToString(0x0378), 4).toStdString());
    pads[2].setCustomName("FILTER HIGH PASS SWEEP");
    pads[3].setCustomName(juce::String::fromUTF8("bäss_ñ_straße").toStdString());
    pads[4].setCustomName(juce::String::fromUTF8("BÄSS_Ñ_STRASSE").toStdString());
    ASSERT_TRUE(app.seedPackage(std::move(model), "NAMES", {}).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto cells = app.padGridCells();
    const auto before = app.capture().getClippedImage(cells[0]).createCopy();
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(cells[0]), before); }, 60s))
        << "pad A1 never showed its name";
    const auto shot = app.settledCapture(app.padsPageLayout().padGrid);
    saveTestArtifact(shot, "names-cjk-ellipsis.png");

    EXPECT_FALSE(sameImage(shot.getClippedImage(nameBand(cells[0])), shot.getClippedImage(nameBand(cells[1]))))
        << "the CJK name is drawn as the marks of characters no font has";

    // The long name keeps its end behind an ellipsis: the first mark of its band is low and flat,
    // the letters of its end follow, full height. The band's top rows are left out: the small
    // name's band reaches the number's last row.
    const auto band = nameBand(cells[2]).withTrimmedTop(3);
    const auto columns = brightRuns(shot, band, false, 1, 0);
    ASSERT_GE(columns.size(), 2u);
    const auto markOf = [&](const BrightRun& column) {
        return Box { column.first, band.getY(), column.last - column.first + 1, band.getHeight() };
    };
    const auto ellipsisRows = brightRuns(shot, markOf(columns.front()), true, 1, 0);
    ASSERT_EQ(ellipsisRows.size(), 1u);
    EXPECT_LE(ellipsisRows[0].last - ellipsisRows[0].first + 1, 3) << "the name does not start with an ellipsis";
    EXPECT_GE(ellipsisRows[0].first, band.getCentreY()) << "the first mark is not low";
    const auto lastRows = brightRuns(shot, markOf(columns.back()), true, 1, 0);
    ASSERT_FALSE(lastRows.empty());
    EXPECT_GE(lastRows.back().last - lastRows.front().first + 1, 5) << "the name's end is not shown";

    // The pad's channel strip shows its name upper-cased: the lower-case name reads as the
    // upper-case one, umlaut, tilde and sharp s included.
    const auto side = app.padsPageLayout().sideColumn;
    const Box stripName { side.getCentreX() + 2, side.getBottom() - 32, side.getWidth() / 2 - 2, 32 };
    juce::Image shown[2];
    for (const int index : { 3, 4 })
    {
        // The cell clicked turns selected.
        const auto cell = cells[static_cast<std::size_t>(index)];
        const auto was = app.capture().getClippedImage(cell).createCopy();
        ASSERT_TRUE(app.clickUntil(cell.getCentre(), [&] { return !sameImage(app.capture().getClippedImage(cell), was); }))
            << "pad " << index + 1 << " was not selected";
        const auto strip = app.settledCapture(stripName);
        saveTestArtifact(strip, "names-strip-" + juce::String(index + 1) + ".png");
        shown[index - 3] = strip.getClippedImage(stripName).createCopy();
    }
    EXPECT_TRUE(sameImage(shown[0], shown[1])) << "the strip upper-cased ASCII letters only";
}

TEST(TextAndFilesEndToEndTest, HelpOpensTheGuideBesideTheExecutable)
{
    TemporaryFolder work;
    const auto record = work.file("opened.txt");
    ASSERT_NO_FATAL_FAILURE(writeXdgOpenStub(work.file("bin"), record));
    ApplicationUnderTest app(optionsWithStandInsOnPath(work.file("bin")));
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const auto menus = app.menuBar();
    // Each guide says where patterns and sequences are dragged from and how a block lands on bar 1.
    struct Guide
    {
        int row;
        const char* file;
        const char* dragFrom;
        const char* barOne;
    };
    for (const auto& [row, guide, dragFrom, barOne] :
         { Guide { 0, "user-guide-en.html", "reach the song timeline from the POOL page", "To put a block on bar 1" },
           Guide { 1, "user-guide-pl.html", "trafiają na oś czasu utworu ze strony POOL", "na takcie 1" } })
    {
        record.deleteFile();
        auto [helpMenu, helpRows] = menus.openMenu(3, 2);
        ASSERT_EQ(helpRows.size(), 2u) << "the Help menu";
        ASSERT_TRUE(menus.choose(helpMenu, helpRows[static_cast<std::size_t>(row)])) << guide;
        ASSERT_TRUE(waitUntil([&] { return record.existsAsFile(); }, 60s)) << "xdg-open was not started";
        juce::StringArray arguments;
        arguments.addLines(record.loadFileAsString());
        arguments.removeEmptyStrings();
        ASSERT_EQ(arguments.size(), 1) << arguments.joinIntoString("|");
        const juce::File opened(arguments[0]);
        EXPECT_EQ(opened, juce::File(NOLK_STUDIO_EXECUTABLE).getSiblingFile("guide").getChildFile(guide));
        const auto text = opened.loadFileAsString();
        EXPECT_TRUE(text.contains("<h1>Nolk Studio")) << opened.getFullPathName();
        EXPECT_TRUE(text.contains(juce::String::fromUTF8(dragFrom))) << guide;
        EXPECT_TRUE(text.contains(juce::String::fromUTF8(barOne))) << guide;
    }
}

// Without a program to show HTML, the choice is not lost silently: the problem card says so
// and the log names the guide's path.
TEST(TextAndFilesEndToEndTest, HelpWithoutAViewerShowsTheProblemCardWithTheGuidesPath)
{
    TemporaryFolder work;
    ASSERT_TRUE(work.file("empty-bin").createDirectory());
    ApplicationUnderTest::Options options;
    options.environment = { "PATH=" + work.file("empty-bin").getFullPathName().toStdString() };
    ApplicationUnderTest app(options);
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";

    const ApplicationProblemCard card(app);
    const ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    auto [helpMenu, helpRows] = menus.openMenu(3, 2);
    ASSERT_EQ(helpRows.size(), 2u) << "the Help menu";
    ASSERT_TRUE(menus.choose(helpMenu, helpRows[0]));
    ASSERT_TRUE(waitUntil([&] { return card.shows(); }, 60s)) << "the failed start said nothing";
    app.screenshot("help-guide-not-opened.png");
    const auto guide = juce::File(NOLK_STUDIO_EXECUTABLE).getSiblingFile("guide").getChildFile("user-guide-en.html");
    const auto log = app.home().getChildFile(".config/Nolk Studio/nolkstudio-current.log");
    EXPECT_TRUE(waitUntil(
        [&] { return log.loadFileAsString().contains("xdg-open did not start path=" + guide.getFullPathName()); }, 30s))
        << log.loadFileAsString();
    EXPECT_TRUE(card.dismiss());
}

TEST(TextAndFilesEndToEndTest, TheWaveformPeakCacheLivesUnderXdgConfigHome)
{
    TemporaryFolder work;
    const auto config = work.file("config");
    ApplicationUnderTest::Options options;
    options.environment = { "XDG_CONFIG_HOME=" + config.getFullPathName().toStdString() };
    ApplicationUnderTest app(options);
    ASSERT_EQ(app.problem(), "");
    const ApplicationUnderTest::SeededWav kick { "kick", { 48000.0, 2, 48000, 16,
                                                           GeneratedAudioFiles::sine(60.0, 48000.0, 0.8f) } };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(kick));
    ASSERT_TRUE(app.seedPackage(std::move(model), "PEAKS", { kick }).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    // The pad editor draws pad A1's waveform and keeps its peaks for the next time.
    const auto cache = config.getChildFile("Nolk Studio/WaveformPeakCache");
    ASSERT_TRUE(waitUntil([&] { return !cache.findChildFiles(juce::File::findFiles, true, "*.nolkpk").isEmpty(); }, 60s))
        << "no peak file in " << cache.getFullPathName();
    EXPECT_FALSE(app.home().getChildFile(".config/Nolk Studio/WaveformPeakCache").exists())
        << "the cache went to ~/.config all the same";
    EXPECT_TRUE(config.getChildFile("Nolk Studio/Nolk Studio.settings").existsAsFile()) << "settings beside it";
}

} // namespace
