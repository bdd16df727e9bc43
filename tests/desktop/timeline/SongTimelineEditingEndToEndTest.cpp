// The real application with a fresh home and a JACK server of its own (the ruler's seek moves the
// playhead on the audio thread) on a private 1280 x 720 display, on a package holding
// pattern "BEAT" of group A as a sequence block at bar 1 and an audio track with a two-bar clip
// at bar 1, the target SONG. On the SONG page: a drag on empty canvas shows the select box, the
// audio clip dragged 88 px right moves one bar, the CUT tool shows its line over the clip and a
// click splits it, Ctrl+C, a ruler click at bar 9 and Ctrl+V paste the left part there, and
// Delete removes the pattern instance. HISTORY lists the four steps; undone and saved, the
// package holds the original clips; done again and saved, the edited ones.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/support/ImageComparison.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/PadClip.h"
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
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;

// Four seconds of sine at 120 BPM: 768 ticks, two bars.
SeededSong buildEditingSong(const juce::File& scratch)
{
    SeedingSession seed;
    seed.addBeatPattern({ { 0, 0 }, { 1, 192 } }, SeedingSession::Placement::sequenceBlock);
    const auto loop = seed.importTone(scratch, "loop.wav", 220.0, 4.0, 0, 0, "LOOP");
    return seed.song({ loop.wav });
}

// The saved song: every audio clip as (start, length), sorted, and the number of pad clips.
struct SavedClips
{
    std::vector<std::pair<std::int64_t, std::int64_t>> audio;
    int padClips = -1;
    bool operator==(const SavedClips&) const = default;
};

std::optional<SavedClips> savedClips(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (!engine)
        return std::nullopt;
    SavedClips clips;
    const auto& arrangement = engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
        clips.audio.emplace_back(arrangement.getAudioClipAt(i)->timelineStartTick,
                                 arrangement.getAudioClipAt(i)->timelineLengthTicks);
    std::sort(clips.audio.begin(), clips.audio.end());
    clips.padClips = arrangement.getPadClipCount();
    return clips;
}

std::string describeClips(const std::optional<SavedClips>& clips)
{
    if (!clips)
        return "no package";
    std::string text = "pad clips " + std::to_string(clips->padClips) + ", audio";
    for (const auto& [start, length] : clips->audio)
        text += " " + std::to_string(start) + "+" + std::to_string(length);
    return text;
}

TEST(SongTimelineEditingEndToEndTest, SelectMoveCutCopyPasteAndDeleteOnTheSongPageAreUndoableSteps)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");
    auto song = buildEditingSong(app.home());
    const auto package = app.seedPackage(std::move(song.model), "SONG EDITS", song.wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    const nolk::ui::ThemeSettings theme;
    const auto colour = [&](Role role) { return theme.colour(role); };
    const auto over = [&](Role role, float alpha) {
        return colour(Role::timelineBackground).overlaidWith(colour(role).withAlpha(alpha));
    };
    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto origin = content.getPosition();
    const auto body = metrics.timelineBody + origin;
    const auto toolbar = metrics.timelineToolbar + origin;
    const auto ruler = metrics.timelineRuler + origin;
    const int canvasLeft = body.getX() + metrics.trackList.getWidth();
    // Group A's row (32 px) under the 42 px band, then the audio track's row (44 px).
    const int groupY = body.getY() + 42 + 16;
    const int audioY = body.getY() + 42 + 32 + 22;
    const auto xOfTick = [&](int tick) { return canvasLeft + tick * 88 / 384; };
    const auto& pointer = app.input();
    const auto key = [&](const char* keys) {
        return app.pressInMainWindow(keys);
    };
    // A tool button of the toolbar, as an area that changes when the tool is chosen.
    const auto toolButton = [&](juce::Point<int> centre) { return Box(centre.x - 12, toolbar.getY(), 24, toolbar.getHeight()); };
    // Clicks an item of the canvas and waits until its area shows it selected, for as long as a
    // slow repaint takes: an item selected already shows no change.
    const auto selectShown = [&](juce::Point<int> at, Box item) {
        const auto before = app.capture().getClippedImage(item).createCopy();
        ASSERT_TRUE(app.click(at));
        waitUntil([&] { return !sameImage(app.capture().getClippedImage(item), before); }, 10s);
    };
    const auto background = colour(Role::timelineBackground);
    const auto clipShownAt = [&](const juce::Image& shot, int tick) {
        return !coloursNear(shot.getPixelAt(xOfTick(tick) + 3, audioY), background, 4);
    };
    ASSERT_TRUE(waitUntil([&] { return clipShownAt(app.capture(), 0); }, 30s)) << "no audio clip at bar 1";
    const auto original = savedClips(package);
    ASSERT_TRUE(original.has_value());
    ASSERT_EQ(original->audio, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, 768 } }));
    ASSERT_EQ(original->padClips, 2);

    const juce::Point<int> selectTool(toolbar.getX() + 12 + 35, toolbar.getCentreY());
    const juce::Point<int> cutTool(toolbar.getX() + 12 + 70 + 6 + 24, toolbar.getCentreY());

    // The edits, from the loaded state: move, split, paste, delete. The first pass also looks.
    const auto edit = [&](bool look) {
        // A drag on empty canvas (below the rows) shows the select box while the button is held.
        const juce::Point<int> boxFrom(xOfTick(4 * 384), audioY + 60);
        const juce::Point<int> boxTo = boxFrom + juce::Point<int>(150, 60);
        ASSERT_TRUE(pointer.pressAt(boxFrom));
        ASSERT_TRUE(pointer.moveTo(boxFrom + juce::Point<int>(60, 30)) && pointer.moveTo(boxTo));
        if (look)
        {
            const auto fill = over(Role::accent, 0.14f);
            const auto outline = over(Role::accent, 0.9f);
            const bool shown = waitUntil([&] {
                const auto now = app.capture();
                return coloursNear(now.getPixelAt(boxFrom.x + 70, boxFrom.y + 40), fill, 4)
                       && coloursNear(now.getPixelAt(boxFrom.x + 70, boxFrom.y), outline, 6);
            }, 30s);
            const auto shot = app.screenshot("song-editing-select-box.png");
            EXPECT_TRUE(shown) << "no select box: inside " << shot.getPixelAt(boxFrom.x + 70, boxFrom.y + 40).toDisplayString(false)
                               << ", edge " << shot.getPixelAt(boxFrom.x + 70, boxFrom.y).toDisplayString(false);
        }
        ASSERT_TRUE(pointer.release());
        ASSERT_TRUE(waitUntil([&] {
            return !coloursNear(app.capture().getPixelAt(boxFrom.x + 70, boxFrom.y + 40), over(Role::accent, 0.14f), 4);
        }, 30s)) << "the select box stayed";

        // The audio clip dragged 88 px right: one bar. The button is let go only once the clip
        // shows at bar 2 under the held pointer, so that a busy application takes the whole drag
        // with the button still down, however late it gets to the moves.
        const auto atBarTwo = [&] {
            const auto now = app.capture();
            return !clipShownAt(now, 0) && clipShownAt(now, 384);
        };
        const juce::Point<int> grab { xOfTick(192), audioY };
        ASSERT_TRUE(pointer.pressAt(grab));
        const bool shownWhileHeld = pointer.glide(grab, grab + juce::Point<int>(88, 0), 8, 0ms) && waitUntil(atBarTwo, 30s);
        ASSERT_TRUE(pointer.release());
        ASSERT_TRUE(shownWhileHeld) << "the dragged clip did not show at bar 2";
        ASSERT_TRUE(waitUntil(atBarTwo, 30s)) << "the clip did not move to bar 2";
        if (look)
            app.screenshot("song-editing-moved.png");

        // CUT over the clip at tick 576: the 1 px line in the accent; a click splits there.
        ASSERT_TRUE(app.clickAndWaitForChange(cutTool, toolButton(cutTool))) << "CUT";
        const int cutX = xOfTick(576);
        ASSERT_TRUE(pointer.moveTo({ cutX - 20, audioY }) && pointer.moveTo({ cutX, audioY }));
        if (look)
        {
            // The 1 px line starts half a pixel left of its x: it lights the two columns it
            // straddles, each far brighter than the clip's body beside them. Looked at below the
            // waveform's band, which is as bright as the line.
            const int lineY = audioY + 10;
            const auto lit = [&](const juce::Image& image, int x) {
                return image.getPixelAt(x, lineY).getGreen() > image.getPixelAt(cutX + 6, lineY).getGreen() + 50;
            };
            const bool shown = waitUntil([&] {
                const auto now = app.capture();
                return lit(now, cutX - 1) && lit(now, cutX) && !lit(now, cutX - 3) && !lit(now, cutX + 2);
            }, 30s);
            const auto shot = app.screenshot("song-editing-cut-line.png");
            EXPECT_TRUE(shown) << "no cut line at " << cutX << ": " << shot.getPixelAt(cutX, lineY).toDisplayString(false)
                               << " beside " << shot.getPixelAt(cutX + 6, lineY).toDisplayString(false);
        }
        // The application takes the pointer's events in order: once SELECT shows chosen, the
        // split's click has been taken too.
        ASSERT_TRUE(pointer.clickHere());
        ASSERT_TRUE(app.clickAndWaitForChange(selectTool, toolButton(selectTool))) << "SELECT";

        // The left part selected, Ctrl+C, the playhead to bar 9 from the ruler, Ctrl+V.
        // A click that selects shows on the clip, if it was not selected before.
        const juce::Point<int> leftPart { xOfTick(384) + 20, audioY };
        const Box leftPartArea(xOfTick(384), audioY - 22, xOfTick(576) - xOfTick(384), 44);
        ASSERT_NO_FATAL_FAILURE(selectShown(leftPart, leftPartArea));
        ASSERT_TRUE(key("ctrl+c"));
        // The seek reaches the playhead through the audio thread: the paste goes where the line
        // shows, bright in every channel, over the empty canvas below the rows.
        const juce::Point<int> barNine { xOfTick(8 * 384), ruler.getCentreY() };
        const auto playheadAtBarNine = [&] {
            const auto now = app.capture();
            for (int x = barNine.x - 3; x <= barNine.x + 3; ++x)
                if (const auto pixel = now.getPixelAt(x, audioY + 60);
                    pixel.getRed() > 160 && pixel.getGreen() > 160 && pixel.getBlue() > 160)
                    return true;
            return false;
        };
        ASSERT_TRUE(app.click(barNine));
        ASSERT_TRUE(waitUntil(playheadAtBarNine, 30s)) << "the playhead did not go to bar 9";
        ASSERT_TRUE(app.click({ xOfTick(384) + 20, audioY + 60 })); // the canvas takes the keys again
        ASSERT_TRUE(key("ctrl+v"));
        const bool pasted = waitUntil([&] { return clipShownAt(app.capture(), 8 * 384); }, 30s);
        if (look)
            app.screenshot("song-editing-pasted.png");
        ASSERT_TRUE(pasted) << "nothing pasted at bar 9";

        // The pattern instance on group A's row, Delete.
        const juce::Point<int> patternInstance { xOfTick(96), groupY };
        ASSERT_NO_FATAL_FAILURE(selectShown(patternInstance, Box(xOfTick(0), groupY - 16, xOfTick(768) - xOfTick(0), 32)));
        ASSERT_TRUE(key("Delete"));
        ASSERT_TRUE(waitUntil([&] {
            return coloursNear(app.capture().getPixelAt(xOfTick(96), groupY), app.capture().getPixelAt(xOfTick(3000), groupY), 3);
        }, 30s)) << "the pattern instance is still drawn";
        if (look)
            app.screenshot("song-editing-done.png");
    };

    edit(true);
    if (HasFatalFailure())
        return;

    // HISTORY: the four steps; undone with Ctrl+Z and saved, the original clips.
    const auto header = app.capture().getPixelAt(640, content.getY() + 1).getARGB();
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), content, header);
    ASSERT_TRUE(history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 4; }))
        << "HISTORY does not list four steps";
    saveTestArtifact(history.shot, "song-editing-history.png");
    ASSERT_TRUE(history.close());
    // Each undo changes the timeline; a step that shows too little to tell is waited for only
    // as long as a slow repaint takes.
    for (int i = 0; i < 4; ++i)
    {
        const auto before = app.capture().getClippedImage(body).createCopy();
        ASSERT_TRUE(key("ctrl+z"));
        waitUntil([&] { return !sameImage(app.capture().getClippedImage(body), before); }, 10s);
    }
    // The package holds the original clips from the start, so only its save mark tells that this
    // save came; then it must hold them still.
    ASSERT_TRUE(app.saveInPlace(package)) << "Ctrl+S saved nothing; the package holds " << describeClips(savedClips(package));
    ASSERT_TRUE(savedClips(package) == original) << "undone and saved: " << describeClips(savedClips(package));

    // Done again and saved: the moved clip split at 576, its left part pasted at bar 9, no pad clips.
    edit(false);
    if (HasFatalFailure())
        return;
    const SavedClips expected { { { 384, 192 }, { 576, 576 }, { 3072, 192 } }, 0 };
    const bool saved = app.saveInPlace(package);
    const auto edits = savedClips(package);
    if (!saved || edits != expected)
        app.screenshot("song-editing-not-saved.png");
    ASSERT_TRUE(saved) << "Ctrl+S saved nothing; the package holds " << describeClips(edits);
    ASSERT_TRUE(edits == expected) << "edited and saved: " << describeClips(edits);
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
