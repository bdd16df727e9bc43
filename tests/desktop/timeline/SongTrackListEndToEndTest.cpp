// The real application with a fresh home on a private 1280 x 720 display, on a package holding
// the audio track "BASS" with a LEVEL lane and the PATTERN target. On the SONG page: the row's
// COLOR menu shows sixteen swatches four per row and swatch 9 colours the track, a double click
// renames it "Lead", MUTE mutes it, its arm cell switches the target to SONG, and in automation
// view ("A") a click in its lane adds a point. Saved, the package holds every edit; the edits
// undone and saved, it holds the loaded values again.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/support/ImageComparison.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

nolk::domain::ProjectModel projectWithBass()
{
    SeedingSession seed;
    std::uint64_t track = 0;
    EXPECT_TRUE(seed.session.createAudioTrackForSongTimeline(seed.sequencer, track,
                                                             nolk::domain::AudioTrackChannelMode::stereo));
    EXPECT_TRUE(seed.session.renameAudioTrack(track, "BASS"));
    nolk::domain::AutomationLane lane;
    lane.parameterId = "mix.levelDecibels";
    lane.points = { { 0.0, 0.0 } };
    EXPECT_TRUE(seed.session.setAudioTrackAutomationLane(track, lane));
    return seed.project(nolk::domain::PlaybackTarget::pattern());
}

// What the saved package holds of the track.
struct SavedTrack
{
    std::string name;
    bool custom = false;
    int red = 0, green = 0, blue = 0;
    bool muted = false;
    bool song = false;
    std::vector<std::pair<double, double>> points;
};

std::optional<SavedTrack> savedTrack(const juce::File& package)
{
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    if (!loaded.ok || loaded.document.model().audioTracks().empty())
        return std::nullopt;
    const auto& model = loaded.document.model();
    const auto& track = model.audioTracks().front();
    SavedTrack saved;
    saved.name = track.name();
    saved.custom = track.trackColour().custom;
    saved.red = track.trackColour().red;
    saved.green = track.trackColour().green;
    saved.blue = track.trackColour().blue;
    saved.muted = track.mixState().muted;
    saved.song = model.activePlaybackTarget().isSong();
    if (const auto* lane = track.automationState().laneForParameter("mix.levelDecibels"))
        for (const auto& point : lane->points)
            saved.points.emplace_back(point.beat, point.value);
    return saved;
}

std::string describe(const std::optional<SavedTrack>& saved)
{
    if (!saved)
        return "no package";
    std::string text = "\"" + saved->name + "\" colour " + (saved->custom ? "custom " : "automatic ")
                       + std::to_string(saved->red) + "," + std::to_string(saved->green) + "," + std::to_string(saved->blue)
                       + (saved->muted ? ", muted" : ", not muted") + (saved->song ? ", SONG" : ", PATTERN") + ", points";
    for (const auto& [beat, value] : saved->points)
        text += " " + std::to_string(beat) + ":" + std::to_string(value);
    return text;
}

// Where each palette colour shows as a swatch in the shot (the first pixel found in the area).
std::vector<std::optional<juce::Point<int>>> findSwatches(const juce::Image& shot, juce::Rectangle<int> area,
                                                          const std::vector<juce::Colour>& palette)
{
    std::vector<std::optional<juce::Point<int>>> found(palette.size());
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            for (std::size_t i = 0; i < palette.size(); ++i)
                if (!found[i] && coloursNear(shot.getPixelAt(x, y), palette[i], 2)
                    && coloursNear(shot.getPixelAt(x + 8, y + 8), palette[i], 2))
                    found[i] = juce::Point<int>(x + 8, y + 8);
    return found;
}

// Whether a column of the area shows the colour over at least the given run of pixels: the
// side of an open menu's border.
bool verticalEdgeIn(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour, int run)
{
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        int length = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            length = coloursNear(shot.getPixelAt(x, y), colour, 3) ? length + 1 : 0;
            if (length >= run)
                return true;
        }
    }
    return false;
}

TEST(SongTrackListEndToEndTest, ColourRenameMuteArmAndAPointAreSavedAndUndone)
{
    ApplicationUnderTest app({ "1280x720x24", false });
    ASSERT_EQ(app.problem(), "");
    const auto package = app.seedPackage(projectWithBass(), "TRACK LIST", {});
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const nolk::ui::ThemeSettings theme;
    std::vector<juce::Colour> palette;
    for (int i = 0; i < 8; ++i)
        palette.push_back(nolk::desktop::patternGroupColour(i));
    palette.push_back(theme.colour(nolk::ui::ThemeColourRole::accent));
    for (const auto& c : { juce::Colour(78, 196, 123), juce::Colour(236, 212, 88), juce::Colour(232, 136, 76),
                           juce::Colour(222, 92, 111), juce::Colour(118, 204, 226), juce::Colour(176, 116, 226),
                           juce::Colour(202, 204, 216) })
        palette.push_back(c);

    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto body = metrics.timelineBody + origin;
    const auto ruler = metrics.timelineRuler + origin;
    const int listLeft = body.getX();
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // The one row: the audio track, 44 px under the 42 px band.
    const int rowTop = body.getY() + 42;
    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    const auto changedAt = [&](juce::Point<int> p, juce::Colour before) {
        return waitUntil([&] { return !coloursNear(app.capture().getPixelAt(p.x, p.y), before, 4); }, 30s);
    };

    // The control grid of a 44 px row: input and arm cells on its first line, MUTE 23 px lower.
    const int listWidth = metrics.trackList.getWidth();
    int g = std::max(listWidth - 16, 0);
    g = g < 28 ? 0 : g - 28;
    const int gridLeft = listLeft + g - std::min(g, 94) - (94 - std::min(g, 94)) / 2 + 8;

    // The first round finds the track disarmed, the second one armed from the first.
    const auto edit = [&](bool keepShots) {
        // COLOR: the row menu below the pointer, its first row opens the swatches.
        const juce::Point<int> menuPoint { listLeft + 30, rowTop + 8 };
        const juce::Point<int> colourRow { menuPoint.x + 40, menuPoint.y + 31 };
        // The menu is known by the side of its border: the right click first selects the row,
        // whose new colour says nothing of the menu, which a loaded machine can show much later;
        // and the load's own menu must have gone before the row's is looked for.
        const juce::Rectangle<int> menuArea { menuPoint.x - 10, menuPoint.y - 10, 260, 200 };
        const auto menuBorder = theme.colour(nolk::ui::ThemeColourRole::modalBorder);
        const auto menuOpen = [&] { return verticalEdgeIn(app.capture(), menuArea, menuBorder, 60); };
        ASSERT_TRUE(waitUntil([&] { return !menuOpen(); }, 30s)) << "a menu stayed open over the row";
        // A right click the loaded application never answered (it can still be busy with the
        // load) is given again while nothing has shown.
        bool menuShown = false;
        for (int attempt = 0; attempt < 3 && !menuShown; ++attempt)
        {
            ASSERT_TRUE(app.moveTo(menuPoint) && app.input().clickHere(3));
            menuShown = waitUntil(menuOpen, 20s);
        }
        if (!menuShown)
            app.screenshot("song-track-list-no-row-menu.png");
        ASSERT_TRUE(menuShown) << "no row menu";
        if (keepShots)
            app.screenshot("song-track-list-row-menu.png");
        ASSERT_TRUE(app.click(colourRow));
        const juce::Rectangle<int> search { listLeft, rowTop, 520, 260 };
        std::vector<std::optional<juce::Point<int>>> swatches;
        ASSERT_TRUE(waitUntil([&] {
            swatches = findSwatches(app.capture(), search, palette);
            return std::all_of(swatches.begin() + 9, swatches.end(), [](const auto& s) { return s.has_value(); });
        }, 30s)) << "no swatches";
        if (keepShots)
        {
            app.screenshot("song-track-list-swatches.png");
            // Four per row: swatches 9..15 sit in the rows of indexes 8..11 and 12..15.
            EXPECT_NEAR(swatches[9]->y, swatches[10]->y, 2);
            EXPECT_NEAR(swatches[12]->y, swatches[13]->y, 2);
            EXPECT_NEAR(swatches[13]->x, swatches[9]->x, 2) << "index 13 starts the row below index 9's";
            EXPECT_GT(swatches[13]->y, swatches[9]->y + 20);
        }
        ASSERT_TRUE(app.click(*swatches[9]));
        ASSERT_TRUE(waitUntil([&] { return !findSwatches(app.capture(), search, palette)[12].has_value(); }, 30s))
            << "the swatches stayed open";

        // Rename: a double click on the title, "Lead", Return.
        const juce::Point<int> title { listLeft + 40, rowTop + 11 };
        ASSERT_TRUE(app.input().doubleClick(title));
        const auto editorFill = theme.colour(nolk::ui::ThemeColourRole::inactiveControlBackground);
        ASSERT_TRUE(waitUntil([&] {
            const auto shot = app.capture();
            for (int x = listLeft + 12; x < listLeft + 80; ++x)
                if (coloursNear(shot.getPixelAt(x, rowTop + 6), editorFill, 3))
                    return true;
            return false;
        }, 30s)) << "no title editor";
        ASSERT_TRUE(app.input().type("Lead", 40ms));
        if (keepShots)
            app.screenshot("song-track-list-rename.png");
        ASSERT_TRUE(key("Return"));

        // MUTE, then the arm cell.
        const juce::Point<int> mute { gridLeft + 23, rowTop + 33 };
        const juce::Point<int> arm { gridLeft + 48 + 23, rowTop + 10 };
        auto before = app.capture().getPixelAt(mute.x, mute.y);
        ASSERT_TRUE(app.click(mute));
        ASSERT_TRUE(changedAt(mute, before)) << "MUTE did not light";
        for (int press = 0; press < (keepShots ? 1 : 2); ++press)
        {
            before = app.capture().getPixelAt(arm.x, arm.y);
            ASSERT_TRUE(app.click(arm));
            ASSERT_TRUE(changedAt(arm, before)) << "the arm cell did not change";
        }
        if (keepShots)
            app.screenshot("song-track-list-muted-armed.png");

        // Automation view, then a click in the lane at bar 3, half way down.
        const juce::Rectangle<int> automation { ruler.getX() + 46, ruler.getY() + 4, 30, ruler.getHeight() - 8 };
        const juce::Point<int> inLane { canvasLeft + 176, rowTop + 30 };
        // The lane's flat line at 0 dB shows once the view switched.
        const juce::Point<int> zeroLine { canvasLeft + 120, rowTop + 12 };
        before = app.capture().getPixelAt(zeroLine.x, zeroLine.y);
        ASSERT_TRUE(app.click(automation.getCentre()));
        ASSERT_TRUE(changedAt(zeroLine, before)) << "no lane in automation view";
        ASSERT_TRUE(app.moveTo(inLane));
        before = app.capture().getPixelAt(inLane.x, inLane.y);
        ASSERT_TRUE(app.click(inLane));
        ASSERT_TRUE(changedAt(inLane, before)) << "no point drawn";
        if (keepShots)
            app.screenshot("song-track-list-automation-point.png");
        // Back to the clips, so the next round starts from the same view.
        ASSERT_TRUE(app.click(automation.getCentre()));
    };

    ASSERT_NO_FATAL_FAILURE(edit(true));

    // Every edit undone, saved: the loaded values.
    // Each undo changes the timeline; a step that shows too little to tell is waited for only
    // as long as a slow repaint takes.
    for (int i = 0; i < 5; ++i)
    {
        const auto before = app.capture().getClippedImage(body).createCopy();
        ASSERT_TRUE(key("ctrl+z"));
        waitUntil([&] { return !sameImage(app.capture().getClippedImage(body), before); }, 10s);
    }
    const auto original = [&] {
        const auto saved = savedTrack(package);
        return saved && saved->name == "BASS" && !saved->custom && !saved->muted && !saved->song
               && saved->points == std::vector<std::pair<double, double>> { { 0.0, 0.0 } };
    };
    // The package holds the loaded values from the start, so only its save mark tells that this
    // save came; then it must hold them still.
    ASSERT_TRUE(app.saveInPlace(package)) << "Ctrl+S saved nothing; the package holds " << describe(savedTrack(package));
    ASSERT_TRUE(original()) << "the undone edits were saved as " << describe(savedTrack(package));

    // Done again and saved: every edit in the package.
    ASSERT_NO_FATAL_FAILURE(edit(false));
    std::optional<SavedTrack> last;
    const auto edited = [&] {
        last = savedTrack(package);
        return last && last->name == "Lead" && last->custom && last->red == 78 && last->green == 196
               && last->blue == 123 && last->muted && last->song && last->points.size() == 2;
    };
    ASSERT_TRUE(app.saveInPlace(package)) << "Ctrl+S saved nothing; the package holds " << describe(savedTrack(package));
    ASSERT_TRUE(edited()) << "the edits were saved as " << describe(last);
    EXPECT_DOUBLE_EQ(last->points[1].first, 8.0) << "bar 3 on the 1/16 grid";
    EXPECT_LT(last->points[1].second, 0.0);
    EXPECT_GT(last->points[1].second, -96.0);
}

} // namespace
