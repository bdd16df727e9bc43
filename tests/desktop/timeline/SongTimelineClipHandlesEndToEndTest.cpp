// The real application with a fresh home and a JACK server of its own on a private 1280 x 720
// display, on a package with pattern "BEAT" at bar 1, a stereo audio track holding two 4 s clips
// of one generated WAV (bars 1-2 and 5-6) and an instrument track, the target SONG. On the SONG
// page: the first clip's gain strip dragged 10 px up, its fade-in corner 22 px right and its end
// edge one bar left; DRAW over bar 3 of the instrument row; BEND on the second clip from its
// beat 2 to its beat 3 with the real stretch, awaited until its pending veil goes. Ctrl+Z undoes
// the bend and the save holds the other edits with the old asset; bent again and saved, the
// second clip plays a new file in the package's assets.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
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

// Four seconds of sine at 120 BPM: 768 ticks, two bars; the same asset at bar 1 and at bar 5.
SeededSong buildLoopTwiceSong(const juce::File& scratch)
{
    SeedingSession seed;
    seed.addBeatPattern({ { 0, 0 } }, SeedingSession::Placement::sequenceBlock);
    const auto loop = seed.importTone(scratch, "loop.wav", 220.0, 4.0, 0, 0, "LOOP");
    seed.repeatClip(loop.imported, 1536);
    seed.addInstrumentTrack();
    return seed.song({ loop.wav });
}

// What the saved song holds of the edited clips.
struct SavedClipHandles
{
    std::vector<nolk::sequencer::AudioClip> audio; // by start
    std::vector<std::pair<std::int64_t, std::int64_t>> midi;
    std::map<std::uint64_t, std::string> assetPaths;
};

std::optional<SavedClipHandles> savedClipHandles(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (!engine)
        return std::nullopt;
    SavedClipHandles song;
    const auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
        song.audio.push_back(*arrangement.getAudioClipAt(i));
    std::sort(song.audio.begin(), song.audio.end(),
              [](const auto& a, const auto& b) { return a.timelineStartTick < b.timelineStartTick; });
    for (int i = 0; i < arrangement.getMidiClipCount(); ++i)
        song.midi.emplace_back(arrangement.getMidiClipAt(i)->timelineStartTick,
                               arrangement.getMidiClipAt(i)->timelineLengthTicks);
    for (const auto& clip : song.audio)
    {
        nolk::sequencer::AudioAssetMetadata metadata;
        if (arrangement.getAudioAssetMetadata(clip.audioAssetId, metadata))
            song.assetPaths[clip.audioAssetId] = metadata.asset.packageRelativeAssetPath;
    }
    return song;
}

std::string describeClipHandles(const std::optional<SavedClipHandles>& song)
{
    if (!song)
        return "no package";
    std::string text = "audio";
    for (const auto& clip : song->audio)
        text += " " + std::to_string(clip.timelineStartTick) + "+" + std::to_string(clip.timelineLengthTicks) + " gain "
                + std::to_string(clip.gainDb) + " fade " + std::to_string(clip.fadeInTicks) + " asset "
                + std::to_string(clip.audioAssetId);
    text += ", midi";
    for (const auto& [start, length] : song->midi)
        text += " " + std::to_string(start) + "+" + std::to_string(length);
    return text;
}

TEST(SongTimelineClipHandlesEndToEndTest, GainFadeResizeDrawAndBendOnTheSongPageReachTheSavedPackage)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    auto song = buildLoopTwiceSong(app.home());
    const auto package = app.seedPackage(std::move(song.model), "CLIP HANDLES", song.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const auto original = savedClipHandles(package);
    ASSERT_TRUE(original.has_value());
    ASSERT_EQ(original->audio.size(), 2u);
    const auto originalAsset = original->audio[1].audioAssetId;

    const nolk::ui::ThemeSettings theme;
    const auto background = theme.colour(Role::timelineBackground);
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto body = metrics.timelineBody + origin;
    const auto toolbar = metrics.timelineToolbar + origin;
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // Group A's row (32 px) under the 42 px band, the audio track's row (44 px), the instrument
    // track's row.
    const int audioTop = body.getY() + 42 + 32;
    const int audioY = audioTop + 22;
    const int instrumentY = audioTop + 44 + 22;
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const auto& pointer = app.input();
    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    // Until the timeline has painted what the last step changed.
    const auto settle = [&] { app.settledCapture(body); };
    // A tool of the toolbar, clicked until its button shows it chosen.
    const auto tool = [&](int centreX) {
        const juce::Point<int> button { toolbar.getX() + centreX, toolbar.getCentreY() };
        return app.clickAndWaitForChange(button, { button.x - 12, toolbar.getY(), 24, toolbar.getHeight() });
    };
    const auto clipShownAt = [&](const juce::Image& shot, int tick) {
        return !coloursNear(shot.getPixelAt(xOfTick(tick) + 3, audioY), background, 4);
    };
    ASSERT_TRUE(waitUntil([&] { return clipShownAt(app.capture(), 0) && clipShownAt(app.capture(), 1536); }, 30s))
        << "the two audio clips are not drawn";
    app.screenshot("clip-handles-loaded.png");

    // The clip's top edge: the first row of pixels from the row's top that differs from the same
    // row of pixels between the clips.
    const auto shot = app.capture();
    int clipTop = -1;
    for (int y = audioTop; y < audioTop + 20 && clipTop < 0; ++y)
        if (!coloursNear(shot.getPixelAt(xOfTick(300), y), shot.getPixelAt(xOfTick(1100), y), 6))
            clipTop = y;
    ASSERT_GE(clipTop, audioTop) << "no clip edge found in the audio row";
    // Below the waveform's band in the part after the bend point, which the bend leaves as it is.
    const auto veilProbe = juce::Point<int>(xOfTick(2000), audioY + 13);

    // Gain 10 px up, the fade-in corner 22 px right (96 ticks), the end edge one bar left.
    ASSERT_TRUE(pointer.drag({ xOfTick(300), clipTop + 2 }, { xOfTick(300), clipTop - 8 }, 6, 0ms));
    settle();
    ASSERT_TRUE(pointer.drag({ xOfTick(0) + 1, clipTop + 1 }, { xOfTick(0) + 23, clipTop + 1 }, 6, 0ms));
    settle();
    ASSERT_TRUE(pointer.drag({ xOfTick(768) - 1, audioY + 6 }, { xOfTick(768) - 89, audioY + 6 }, 8, 0ms));
    ASSERT_TRUE(waitUntil([&] { return !clipShownAt(app.capture(), 600); }, 30s)) << "the first clip was not shortened";
    app.screenshot("clip-handles-gain-fade-resize.png");

    // DRAW over bar 3 of the instrument row.
    ASSERT_TRUE(tool(381)) << "DRAW";
    ASSERT_TRUE(pointer.drag({ xOfTick(768) + 2, instrumentY }, { xOfTick(1152), instrumentY }, 8, 0ms));
    saveTestArtifact(app.settledCapture(body), "clip-handles-drawn.png");

    // BEND on the second clip from its beat 2 to its beat 3; the veil shows until the job ends.
    const auto bend = [&](bool look) {
        // The clip selected first, as the bend leaves it: how it looks without the pending veil.
        ASSERT_TRUE(app.click({ xOfTick(2100), audioY + 6 }));
        const auto selected = app.settledCapture(body);
        const auto unveiled = selected.getPixelAt(veilProbe.x, veilProbe.y);
        ASSERT_TRUE(tool(317)) << "BEND";
        ASSERT_TRUE(pointer.pressAt({ xOfTick(1632), audioY + 6 }));
        ASSERT_TRUE(pointer.moveTo({ xOfTick(1680), audioY + 6 }) && pointer.moveTo({ xOfTick(1728), audioY + 6 }));
        if (look)
            saveTestArtifact(app.settledCapture(body), "clip-handles-bend-dragging.png");
        ASSERT_TRUE(pointer.release());
        // The bent clip ends 96 ticks later (bar 7 and a quarter) once drawn at its new range.
        ASSERT_TRUE(waitUntil([&] { return clipShownAt(app.capture(), 2360); }, 30s)) << "no bend preview";
        // The veil over the pending clip; a job quicker than the screenshots may never show it.
        const auto veiled = [&] { return !coloursNear(app.capture().getPixelAt(veilProbe.x, veilProbe.y), unveiled, 8); };
        const bool veilSeen = waitUntil(veiled, 10s);
        if (look && veilSeen)
            app.screenshot("clip-handles-bend-pending.png");
        ASSERT_TRUE(waitUntil([&] { return !veiled(); }, 60s)) << "the stretch never finished";
        ASSERT_TRUE(tool(47)) << "SELECT";
    };
    bend(true);
    if (HasFatalFailure())
        return;
    app.screenshot("clip-handles-bent.png");

    // Ctrl+Z undoes the bend; saved, the other edits and the old asset.
    ASSERT_TRUE(app.click({ xOfTick(1200), audioY + 80 })); // the canvas takes the keys
    settle();
    ASSERT_TRUE(key("ctrl+z"));
    ASSERT_TRUE(waitUntil([&] { return !clipShownAt(app.capture(), 2360); }, 30s)) << "the bend was not undone";
    const auto undoneAndEdited = [&] {
        const auto saved = savedClipHandles(package);
        return saved && saved->audio.size() == 2 && std::abs(saved->audio[0].gainDb - 1.0f) < 0.001f
               && saved->audio[0].fadeInTicks == 96 && saved->audio[0].timelineLengthTicks == 384
               && saved->midi == std::vector<std::pair<std::int64_t, std::int64_t>> { { 768, 384 } }
               && saved->audio[1].audioAssetId == originalAsset && saved->audio[1].timelineLengthTicks == 768;
    };
    ASSERT_TRUE(app.saveWithCtrlS(undoneAndEdited)) << "undone and saved: " << describeClipHandles(savedClipHandles(package));

    // Bent again and saved: a new asset whose file lies in the package's assets.
    bend(false);
    if (HasFatalFailure())
        return;
    const auto bent = [&] {
        const auto saved = savedClipHandles(package);
        if (!saved || saved->audio.size() != 2)
            return false;
        const auto& clip = saved->audio[1];
        const auto path = saved->assetPaths.find(clip.audioAssetId);
        return clip.audioAssetId != originalAsset && clip.timelineStartTick == 1536 && clip.timelineLengthTicks == 864
               && path != saved->assetPaths.end() && juce::String(path->second).startsWith("assets/")
               && package.getChildFile(path->second).existsAsFile();
    };
    ASSERT_TRUE(app.saveWithCtrlS(bent)) << "bent and saved: " << describeClipHandles(savedClipHandles(package));
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
