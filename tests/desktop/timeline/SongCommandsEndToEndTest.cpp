// The real application on a private 1280 x 720 display with JACK's dummy device, on a package
// with a stereo audio track "Beat" holding a 2 s 440 Hz clip at bar 1 and a 1 s 220 Hz clip at
// bar 2, the song grid at BAR. A click on the first clip and Ctrl+B bounce it onto a new track
// under the others as one undo step; Ctrl+= twice makes the grid 1/4; key 4 takes LISTEN, and
// while the mouse is held on the second clip the outputs carry its 220 Hz alone, silent again
// after the release. Three Ctrl+Z take the bounce and the grid steps back, three Ctrl+Y
// redo them, and Ctrl+S saves all of it.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/JackProbeClient.h"

#include "project/ProjectLibraryService.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;

// Two seconds of 440 Hz on the track "Beat" from tick 0, a second of 220 Hz after it on the same
// track, the grid in bars.
SeededSong buildTwoToneSong(const juce::File& scratch)
{
    SeedingSession seed;
    const auto first = seed.importTone(scratch, "tone-440.wav", 440.0, 2.0, 0);
    const auto second = seed.importTone(scratch, "tone-220.wav", 220.0, 1.0, 384, first.imported.audioLaneId);
    EXPECT_TRUE(seed.session.renameAudioTrack(first.imported.audioTrackId, "Beat"));
    EXPECT_TRUE(seed.arrangement().setSongTimelineGrid(nolk::sequencer::SongTimelineGrid::Bar));
    return seed.song({ first.wav, second.wav });
}

// What the saved package holds of the edits.
struct SavedCommandEdits
{
    std::vector<std::string> trackNames;
    int bouncedClips = 0;
    bool firstClipMuted = false;
    int grid = -1;
};

std::optional<SavedCommandEdits> savedCommandEdits(const juce::File& package)
{
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    const auto engine = loaded.ok ? loadSavedSequencerState(package) : nullptr;
    if (engine == nullptr)
        return std::nullopt;
    SavedCommandEdits saved;
    const auto& tracks = loaded.document.model().audioTracks();
    for (const auto& track : tracks)
        saved.trackNames.push_back(track.name());
    const auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
    {
        const auto* clip = arrangement.getAudioClipAt(i);
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        if (lane == nullptr || tracks.empty())
            continue;
        if (lane->outputRouteId == tracks.front().id())
            saved.firstClipMuted = saved.firstClipMuted || (clip->timelineStartTick == 0 && clip->muted);
        else if (clip->timelineStartTick == 0)
            ++saved.bouncedClips;
    }
    saved.grid = static_cast<int>(arrangement.songTimelineGrid());
    return saved;
}

std::string describeCommandEdits(const std::optional<SavedCommandEdits>& saved)
{
    if (!saved)
        return "no package";
    std::string text = "grid " + std::to_string(saved->grid) + ", first clip muted "
                       + std::to_string(saved->firstClipMuted) + ", bounced clips "
                       + std::to_string(saved->bouncedClips) + ", tracks";
    for (const auto& name : saved->trackNames)
        text += " '" + name + "'";
    return text;
}

TEST(SongCommandsEndToEndTest, BounceGridStepsAndListenFromTheKeysAreSavedAndUndone)
{
    ApplicationUnderTest app({ "1280x720x24", true, 256 });
    ASSERT_EQ(app.problem(), "");
    auto song = buildTwoToneSong(app.home());
    const auto package = app.seedPackage(std::move(song.model), "SONGKEYS", song.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > 20; }, 30s)) << "the probe hears no blocks";

    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    const auto content = app.content();
    const juce::Rectangle<int> local(0, 0, content.getWidth(), content.getHeight());
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false);
    const auto body = metrics.timelineBody + content.getPosition();
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // The audio track's row (44 px) under the 42 px band; 88 px a bar.
    const int audioY = body.getY() + 42 + 22;
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const nolk::ui::ThemeSettings theme;
    const auto background = theme.colour(Role::timelineBackground);
    const juce::Point<int> firstClip { xOfTick(120), audioY + 4 };
    ASSERT_TRUE(waitUntil([&] { return !coloursNear(app.capture().getPixelAt(firstClip.x, audioY), background, 4); }, 30s))
        << "the audio clips are not drawn";

    // --- Ctrl+B on the selected first clip: a new track's row under "Beat" ---------------------
    const auto bouncedRowDrawn = [&] {
        return !coloursNear(app.capture().getPixelAt(xOfTick(120), audioY + 44 + 4), background, 4);
    };
    bool bounced = false;
    for (int attempt = 0; attempt < 3 && !bounced; ++attempt) // a click may go unanswered under load
    {
        ASSERT_TRUE(app.click(firstClip));
        ASSERT_TRUE(key("ctrl+b"));
        bounced = waitUntil(bouncedRowDrawn, 30s);
    }
    ASSERT_TRUE(bounced) << "no bounce track was drawn";
    app.screenshot("song-commands-bounced.png");

    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                    applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); }))
        << "View > History does not list the one bounce step";
    app.screenshot("song-commands-history.png");
    ASSERT_TRUE(history.close());

    // --- Ctrl+= twice: BAR, 1/2, 1/4 --------------------------------------------------------------
    ASSERT_TRUE(key("ctrl+equal"));
    ASSERT_TRUE(key("ctrl+equal"));

    // --- Key 4 takes LISTEN; holding the mouse on the second clip plays it alone -----------------
    ASSERT_TRUE(key("4"));
    const juce::Point<int> secondClip { xOfTick(384 + 8), audioY + 4 };
    double heardHz = 0.0;
    bool listened = false;
    for (int attempt = 0; attempt < 3 && !listened; ++attempt)
    {
        probe.resetPeak();
        ASSERT_TRUE(app.moveTo(secondClip) && app.input().press());
        if (waitUntil([&] { return probe.peak() > 0.05f; }, 20s))
        {
            const auto from = probe.zeroCrossings();
            // A quarter of a second of the clip's second.
            listened = waitUntil([&] { return probe.zeroCrossings().samples - from.samples >= 12000; }, 20s);
            heardHz = probe.crossingFrequencyHz(from, probe.zeroCrossings());
        }
        if (!listened)
        {
            ASSERT_TRUE(app.input().release());
        }
    }
    ASSERT_TRUE(listened) << "holding LISTEN on the second clip played nothing";
    app.screenshot("song-commands-listen.png");
    EXPECT_NEAR(heardHz, 220.0, 25.0) << "the 220 Hz clip alone";
    ASSERT_TRUE(app.input().release());
    const auto silent = [&] {
        probe.resetPeak();
        const auto blocks = probe.blocksHeard();
        return waitUntil([&] { return probe.blocksHeard() > blocks + 100; }, 30s) && probe.peak() < 0.005f;
    };
    EXPECT_TRUE(waitUntil(silent, 30s)) << "the release did not silence the outputs";

    // --- Three Ctrl+Z undo the grid steps and the bounce; three Ctrl+Y bring them back ---------
    // (A save empties the history, so the undone state is checked on screen before it.) The history
    // holds those three steps alone, so each key is pressed twice as often as needed: a press the
    // loaded machine loses costs nothing, and the surplus ones find an empty undo or redo list.
    // Real time between the presses, as a hand leaves: a surplus press shows nothing to wait for.
    const auto pause = [] { juce::Thread::sleep(150); };
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(key("ctrl+z"));
        pause();
    }
    ASSERT_TRUE(waitUntil([&] { return !bouncedRowDrawn(); }, 30s)) << "the bounce track is still drawn";
    app.screenshot("song-commands-undone.png");
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(key("ctrl+y"));
        pause();
    }
    ASSERT_TRUE(waitUntil(bouncedRowDrawn, 30s)) << "the bounce track did not come back";

    // --- Ctrl+S: the package holds the bounce, the muted source and the 1/4 grid ----------------
    const auto bouncedAndStepped = [&] {
        const auto saved = savedCommandEdits(package);
        return saved && saved->grid == 3 && saved->firstClipMuted && saved->bouncedClips == 1
               && saved->trackNames.size() == 2 && saved->trackNames[0] == "Beat"
               && juce::String(saved->trackNames[1]).startsWith("BOUNCE ");
    };
    ASSERT_TRUE(app.saveWithCtrlS(bouncedAndStepped)) << describeCommandEdits(savedCommandEdits(package));
    app.screenshot("song-commands-grid.png");
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
