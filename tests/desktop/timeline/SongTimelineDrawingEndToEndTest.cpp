// The real application with a fresh home and a private 1280 x 720 display, on a package holding a
// pattern placed on the song and an instrument track with a two-bar MIDI clip: the SONG page's
// track area draws its rows, grid, header band and clips. Zoom "+" brings the 1/16 lines and the
// ruler's "A" fades the clips to a quarter (the rows' selectors read "NO AUTO" on the screenshot),
// the ruler's "+" adds a MIDI track whose row appears, and Ctrl+S saves it with the MIDI clip.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/timeline/SongRulerAddMenu.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;

// The default project with pattern "BEAT" of group A on the song at bar 1 and an instrument
// track whose MIDI clip spans bars 1 and 2.
nolk::domain::ProjectModel projectWithClips()
{
    SeedingSession seed;
    auto& patterns = seed.patterns();
    const auto pattern = patterns.createPattern(0, "BEAT");
    for (const int pad : { 0, 1 })
        patterns.addEvent(pattern, pad, 0, nolk::sequencer::PadEventDefaults {});
    seed.arrangement().createDetachedPatternClips(patterns, pattern, 0);
    std::uint64_t track = 0;
    if (!seed.session.createInstrumentTrackForSongTimeline(seed.sequencer, track))
        return seed.session.getProject();
    const auto clip = seed.arrangement().createMidiClip(track, 0, 768);
    if (auto* midi = seed.arrangement().findMidiClipMutable(clip))
        midi->notes = { { 1, 0, 96, 60, 100 }, { 2, 192, 96, 64, 100 }, { 3, 384, 192, 67, 100 } };
    return seed.project(nolk::domain::PlaybackTarget::song());
}

TEST(SongTimelineDrawingEndToEndTest, TheTrackAreaDrawsRowsGridHeaderAndClips)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    const auto package = app.seedPackage(projectWithClips(), "SONG DRAWING", {});
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const nolk::ui::ThemeSettings theme;
    const auto colour = [&](Role role) { return theme.colour(role); };
    const auto over = [&](Role role, float alpha, Role under = Role::timelineBackground) {
        return colour(under).overlaidWith(colour(role).withAlpha(alpha));
    };
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto body = metrics.timelineBody + origin;
    const auto toolbar = metrics.timelineToolbar + origin;
    const auto ruler = metrics.timelineRuler + origin;
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    const int headerY = body.getY() + 21;
    const auto at = [](const juce::Image& shot, int x, int y) { return shot.getPixelAt(x, y); };

    // The header band over the whole clip area, and the group row with its clip below it.
    const auto band = over(Role::timelineRulerBackground, 0.92f);
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), canvasLeft + 40, headerY), band, 3); }, 30s))
        << "no header band";
    auto shot = app.screenshot("song-drawing-rows-and-clips.png");
    // Bar lines every 88 px from the canvas left, nothing between them (well below the rows).
    const int gridY = body.getBottom() - 30;
    const auto barLine = over(Role::timelineGridMajor, 0.66f);
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(coloursNear(at(shot, canvasLeft + 88 * k, gridY), barLine, 3)) << "bar line " << k;
    for (int x = canvasLeft + 90; x < canvasLeft + 175; ++x)
        EXPECT_TRUE(coloursNear(at(shot, x, gridY), colour(Role::timelineBackground), 3)) << "a line at " << x;

    // The MIDI clip: the instrument row is the last row; its fill is accent at 0.2 somewhere
    // left of bar 3 and nothing of it after bar 3.
    const auto midiFill = over(Role::accent, 0.2f);
    std::optional<int> midiY;
    for (int y = body.getY() + 42; y < body.getBottom() - 14 && !midiY; ++y)
        if (coloursNear(at(shot, canvasLeft + 120, y), midiFill, 6) && coloursNear(at(shot, canvasLeft + 60, y), midiFill, 6))
            midiY = y;
    ASSERT_TRUE(midiY.has_value()) << "no MIDI clip fill in the canvas";
    EXPECT_FALSE(coloursNear(at(shot, canvasLeft + 200, *midiY), midiFill, 6)) << "the clip runs past bar 3";

    // Zoom "+": bars every 116 px with 1/16 lines between them.
    const juce::Rectangle<int> zoomIn { toolbar.getRight() - 12 - 38, toolbar.getY() + 6, 38, 30 };
    ASSERT_TRUE(app.click(zoomIn.getCentre()));
    const auto minorLine = over(Role::timelineGridMinor, 0.22f);
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        for (int x = canvasLeft + 1; x < canvasLeft + 300; ++x)
            if (coloursNear(at(now, x, gridY), minorLine, 3))
                return true;
        return false;
    }, 30s)) << "no 1/16 lines after the zoom";
    shot = app.screenshot("song-drawing-zoomed.png");
    // The zoom keeps the middle of the clip area: find the bar lines' phase first.
    int phase = -1;
    for (int x = canvasLeft + 1; x < canvasLeft + 117 && phase < 0; ++x)
        if (coloursNear(at(shot, x, gridY), barLine, 3))
            phase = x;
    ASSERT_GE(phase, 0) << "no bar line after the zoom";
    EXPECT_TRUE(coloursNear(at(shot, phase + 116, gridY), barLine, 3));
    EXPECT_TRUE(coloursNear(at(shot, phase + 29, gridY), over(Role::timelineGridMajor, 0.36f), 3)) << "beat line";
    EXPECT_TRUE(coloursNear(at(shot, phase + 7, gridY), minorLine, 3)) << "1/16 line";

    // "A": clips at a quarter, "NO AUTO" in the selectors.
    const juce::Rectangle<int> automation { ruler.getX() + 46, ruler.getY() + 4, 30, ruler.getHeight() - 8 };
    ASSERT_TRUE(app.click(automation.getCentre()));
    const auto quarterFill = over(Role::accent, 0.05f);
    EXPECT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        for (int x = canvasLeft + 2; x < canvasLeft + 200; ++x)
            if (coloursNear(at(now, x, *midiY), quarterFill, 4))
                return true;
        return false;
    }, 30s)) << "the MIDI clip was not faded to a quarter";
    app.screenshot("song-drawing-automation-view.png");

    // The ruler's "+" and its third row, "ADD MIDI TRACK": a second instrument row appears below
    // the first one (its sidebar fill where the empty track list was).
    const auto plus = songRulerAddButton(ruler);
    const int emptyListY = *midiY + 60;
    const auto emptyList = at(app.capture(), body.getX() + 60, emptyListY);
    ASSERT_TRUE(app.click(plus.getCentre()));
    std::vector<int> lines;
    ASSERT_TRUE(waitUntil([&] { return (lines = songRulerAddMenuLines(app.capture(), plus)).size() >= 3; }, 30s))
        << "the add menu shows no three rows";
    app.screenshot("song-drawing-add-menu.png");
    ASSERT_TRUE(app.click({ plus.getX() + 40, lines[2] + 4 }));
    EXPECT_TRUE(waitUntil([&] { return !coloursNear(at(app.capture(), body.getX() + 60, emptyListY), emptyList, 2); }, 30s))
        << "no new row below the instrument track";
    app.screenshot("song-drawing-added-midi-track.png");

    // Ctrl+S: the package holds both instrument tracks and the MIDI clip with its three notes.
    const auto savedState = [&]() -> std::optional<std::pair<int, std::string>> {
        const nolk::project::ProjectLibraryService service;
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok)
            return std::nullopt;
        int instruments = 0;
        for (const auto& track : loaded.document.model().audioTracks())
            instruments += track.isInstrumentTrack() ? 1 : 0;
        return std::make_pair(instruments, loaded.document.model().sequencerStateJson());
    };
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto state = savedState();
        return state && state->first == 2;
    })) << "the saved package does not hold two instrument tracks";
    const auto engine = loadSavedSequencerState(package);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->getSequencerArrangement().getMidiClipCount(), 1);
    const auto* clip = engine->getSequencerArrangement().getMidiClipAt(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->timelineLengthTicks, 768);
    EXPECT_EQ(clip->notes.size(), 3u);
}

} // namespace
