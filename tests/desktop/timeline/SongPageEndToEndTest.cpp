// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// display, on an empty package whose PLAY plays the song: the SONG page's toolbar strip and ruler
// over the track area. A click on CUT moves the
// underline; a click on the ruler moves the transport; with LOOP on, the loop's end edge dragged
// to bar 9 is saved in the project's sequencer state, and Edit > Undo of a later drag is saved
// too; zoom "+" reads 1.9x; "+" on the ruler opens the add menu and Escape closes it.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/SavedSequencerState.h"

#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/shell/DesktopTransportFooter.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>


namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Point = juce::Point<int>;

const juce::Colour stripFill { 0xFF10181Du };
const juce::Colour stripLine { 0xFF243138u };
const juce::Colour rulerFill { 0xFF0D151Au };
const juce::Colour underline { 0xFF22D3C5u };
const juce::Colour buttonFill { 0xFF182126u };
const juce::Colour menuFill { 0xFF10161Au };
const juce::Colour menuOutline { 0xFF324047u };
const juce::Colour trackListFillColour { 0xFF0E171Cu };

struct SavedLoop
{
    std::int64_t start = -1;
    std::int64_t length = -1;
    bool operator==(const SavedLoop&) const = default;
};

// The song loop of the package's saved sequencer state.
std::optional<SavedLoop> savedLoop(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    return SavedLoop { engine->getSequencerSongLoopStartTick(), engine->getSequencerSongLoopLengthTicks() };
}

// Columns of the area holding pixels brighter than the background: the drawn text's extent.
int textExtent(const juce::Image& shot, Box area)
{
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (shot.getPixelAt(x, y).getBrightness() > 0.35f)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// x of the brightest accent column of the handle nearest to `around` on the ruler's row y.
std::optional<int> loopHandleNear(const juce::Image& shot, int around, int y)
{
    for (int d = 0; d < 30; ++d)
        for (const int x : { around - d, around + d })
            if (colourDistance(shot.getPixelAt(x, y), underline) < 40)
                return x;
    return std::nullopt;
}

TEST(SongPageEndToEndTest, ToolbarStripAndRulerDriveTheSongPage)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    // An empty project whose PLAY plays the song, so the song's playhead line shows.
    auto model = nolk::domain::createDefaultDesktopProject();
    model.setActivePlaybackTarget(nolk::domain::PlaybackTarget::song());
    const auto package = app.seedPackage(std::move(model), "SONG PAGE", {});
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto toolbar = metrics.timelineToolbar + origin;
    const auto ruler = metrics.timelineRuler + origin;
    const auto body = metrics.timelineBody + origin;
    const int zoneLeft = ruler.getX() + metrics.trackList.getWidth();
    const int rulerY = ruler.getCentreY();
    const Box select { toolbar.getX() + 12, toolbar.getY() + 6, 70, 30 };
    const Box cut { select.getRight() + 6, select.getY(), 48, 30 };
    const Box zoomIn { toolbar.getRight() - 12 - 38, select.getY(), 38, 30 };
    const Box zoomLabel { zoomIn.getX() - 38 - 52, select.getY(), 52, 30 };
    const auto at = [](const juce::Image& shot, Point p) { return shot.getPixelAt(p.x, p.y); };

    // The strip, its bottom line, SELECT underlined, "1x", and the ruler with bar numbers.
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), { toolbar.getX() + 600, toolbar.getCentreY() }), stripFill, 2); }, 30s));
    auto shot = app.screenshot("song-page-shown.png");
    EXPECT_TRUE(coloursNear(at(shot, { toolbar.getX() + 600, toolbar.getY() + 3 }), stripFill, 2));
    EXPECT_TRUE(coloursNear(at(shot, { toolbar.getX() + 600, toolbar.getBottom() - 1 }), stripLine, 2));
    EXPECT_TRUE(coloursNear(at(shot, { select.getCentreX(), select.getBottom() - 2 }), underline, 8));
    EXPECT_TRUE(coloursNear(at(shot, { cut.getCentreX(), cut.getBottom() - 2 }), buttonFill, 8));
    const int oneX = textExtent(shot, zoomLabel);
    EXPECT_GT(oneX, 4) << "no zoom label";
    EXPECT_TRUE(coloursNear(at(shot, { zoneLeft + 60, ruler.getY() + 3 }), rulerFill, 2));
    for (int bar = 0; bar < 3; ++bar)
        EXPECT_GT(textExtent(shot, { zoneLeft + bar * 88 + 6, ruler.getY() + 4, 20, 18 }), 3) << "bar number " << bar + 1;

    // CUT takes the underline.
    ASSERT_TRUE(app.click(cut.getCentre()));
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        return coloursNear(at(now, { cut.getCentreX(), cut.getBottom() - 2 }), underline, 8)
               && coloursNear(at(now, { select.getCentreX(), select.getBottom() - 2 }), buttonFill, 8);
    }, 30s)) << "the underline did not move to CUT";
    app.screenshot("song-page-cut.png");

    // A click on the ruler at bar 5 seeks there: the stopped song's line stands at bar 5.
    const auto canvasLeft = body.getX() + metrics.trackList.getWidth();
    const auto lineAt = [&](const juce::Image& image) -> std::optional<int> {
        for (int x = canvasLeft; x < body.getRight() - 14; ++x)
        {
            const auto pixel = image.getPixelAt(x, body.getY() + 80);
            if (pixel.getRed() > 160 && pixel.getGreen() > 160 && pixel.getBlue() > 160)
                return x;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(app.click({ zoneLeft + 4 * 88 + 1, rulerY }));
    std::optional<int> line;
    EXPECT_TRUE(waitUntil([&] { line = lineAt(app.capture()); return line && std::abs(*line - (canvasLeft + 352)) <= 2; }, 30s))
        << "the playhead line stands at " << line.value_or(-1) << ", bar 5 is at " << canvasLeft + 352;
    app.screenshot("song-page-seek-bar-5.png");

    // LOOP on: the empty song loops its first bar. Its end edge dragged to bar 9.
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    const auto cells = nolk::desktop::DesktopTransportFooter::cellBounds(bar.transportFooter.getWidth(),
                                                                         bar.transportFooter.getHeight());
    ASSERT_TRUE(app.click(cells[3].getCentre() + bar.transportFooter.getPosition() + origin));
    std::optional<int> endHandle;
    ASSERT_TRUE(waitUntil([&] { endHandle = loopHandleNear(app.capture(), zoneLeft + 88, rulerY); return endHandle.has_value(); }, 30s))
        << "no loop end at bar 2";
    app.screenshot("song-page-loop-on.png");
    // Released once the handle has followed to the drag's end, waited for as long as a slow
    // repaint takes.
    const auto dragEdge = [&](int fromX, int toX) {
        ASSERT_TRUE(app.input().pressAt({ fromX, rulerY }));
        const bool moved = app.input().glide({ fromX, rulerY }, { toX, rulerY }, 8, 0ms);
        waitUntil([&] { return loopHandleNear(app.capture(), toX, rulerY).has_value(); }, 10s);
        ASSERT_TRUE(app.input().release());
        ASSERT_TRUE(moved);
    };
    ASSERT_NO_FATAL_FAILURE(dragEdge(zoneLeft + 88, zoneLeft + 8 * 88));
    EXPECT_TRUE(waitUntil([&] { return loopHandleNear(app.capture(), zoneLeft + 8 * 88, rulerY).has_value(); }, 30s));
    app.screenshot("song-page-loop-bar-9.png");

    ASSERT_TRUE(app.saveWithCtrlS([&] { return savedLoop(package) == SavedLoop { 0, 3072 }; }))
        << "the saved song loop is not 0 + 3072";

    // The save emptied the history: a second drag to bar 5, undone, and saved again.
    const auto savedAt = ApplicationUnderTest::saveMark(package);
    ASSERT_NO_FATAL_FAILURE(dragEdge(zoneLeft + 8 * 88, zoneLeft + 4 * 88));
    EXPECT_TRUE(waitUntil([&] { return loopHandleNear(app.capture(), zoneLeft + 4 * 88, rulerY).has_value(); }, 30s));
    ASSERT_TRUE(app.menuBar().undoFromEditMenu()) << "Undo";
    EXPECT_TRUE(waitUntil([&] { return loopHandleNear(app.capture(), zoneLeft + 8 * 88, rulerY).has_value(); }, 30s))
        << "the undo did not bring the loop end back to bar 9";
    app.screenshot("song-page-loop-undone.png");
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto mark = ApplicationUnderTest::saveMark(package);
        return mark != 0 && mark != savedAt && savedLoop(package) == SavedLoop { 0, 3072 };
    })) << "the undone drag was not saved as 0 + 3072";

    // Zoom "+": 116 px per bar reads 1.9x, twice as many glyphs as 1x.
    ASSERT_TRUE(app.click(zoomIn.getCentre()));
    int zoomed = 0;
    EXPECT_TRUE(waitUntil([&] { zoomed = textExtent(app.capture(), zoomLabel); return zoomed > oneX * 3 / 2; }, 30s))
        << "the zoom label kept its width " << zoomed << " (1x was " << oneX << ")";
    app.screenshot("song-page-zoomed.png");

    // "+" opens the add menu below it: three rows on the menu fill in its outline; Escape.
    const Box plus { ruler.getX() + 12, ruler.getY() + 4, 30, ruler.getHeight() - 8 };
    ASSERT_TRUE(app.click(plus.getCentre()));
    const Point inside { plus.getX() + 100, plus.getBottom() + 6 + 6 };
    const Point outline { plus.getX(), plus.getBottom() + 6 + 40 };
    EXPECT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        return coloursNear(at(now, outline), menuOutline, 12) && colourDistance(at(now, inside), menuFill) < 24;
    }, 30s)) << "no add menu under the + button";
    shot = app.screenshot("song-page-add-menu.png");
    int rows = 0;
    for (int y = plus.getBottom() + 6; y < plus.getBottom() + 6 + 200; ++y)
        rows += textExtent(shot, { plus.getX() + 8, y, 140, 1 }) > 40 && textExtent(shot, { plus.getX() + 8, y - 1, 140, 1 }) <= 40 ? 1 : 0;
    EXPECT_EQ(rows, 3) << "text rows in the menu";
    ASSERT_TRUE(app.input().key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), outline), trackListFillColour, 4); }, 30s))
        << "Escape did not close the menu";
    app.screenshot("song-page-menu-closed.png");

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
