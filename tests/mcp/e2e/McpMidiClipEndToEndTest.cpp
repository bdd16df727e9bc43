// The real application under a virtual display with a package holding one instrument track,
// opened through File > Load Recent. An agent draws a MIDI clip, adds a chord of three notes,
// sets their velocity by position and mutes the clip: the SONG timeline draws it muted, View >
// History lists the six steps, Ctrl+Z unmutes it, Edit > Redo mutes it again, and Ctrl+S keeps
// the muted clip with its three notes at velocity 90 in project.json.
#include "McpHistoryList.h"
#include "McpApplicationSession.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/SavedSequencerState.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using nolk::mcp::json::object;

// The package: the default project with one instrument track and nothing on it.
juce::File seedInstrumentTrackPackage(ApplicationUnderTest& app, std::uint64_t& instrumentTrack)
{
    SeedingSession seed;
    instrumentTrack = seed.addInstrumentTrack();
    auto project = seed.project(nolk::domain::PlaybackTarget::pattern());
    project.setName("MIDI CLIP FIXTURE");
    return app.seedPackage(std::move(project), "MIDI CLIP FIXTURE", {});
}

// The window's content once two captures in a row are alike.
juce::Image settledContent(ApplicationUnderTest& app)
{
    juce::Image settled;
    waitUntil(
        [&] {
            const auto previous = settled;
            settled = app.capture().getClippedImage(app.content()).createCopy();
            return ! previous.isNull() && sameImage(previous, settled);
        },
        60s);
    return settled;
}

// The first MIDI clip of the saved package, as its sequencer state holds it.
struct SavedClip
{
    bool found = false;
    bool muted = false;
    std::vector<int> velocities;
};

SavedClip savedMidiClip(const juce::File& package, std::uint64_t midiClipId)
{
    SavedClip saved;
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return saved;
    if (const auto* clip = engine->getSequencerArrangement().findMidiClip(midiClipId))
    {
        saved.found = true;
        saved.muted = clip->muted;
        for (const auto& note : clip->notes)
            saved.velocities.push_back(note.velocity);
    }
    return saved;
}

TEST(McpMidiClipEndToEndTest, AnAgentsClipNotesAndMuteAreUndoableStepsShownAndSaved)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    std::uint64_t instrumentTrack = 0;
    const auto package = seedInstrumentTrackPackage(app, instrumentTrack);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_NE(instrumentTrack, 0u);
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(session.pollUntil("nolk_get_project_state", [](const juce::var& state) {
        return state["projectName"].toString() == "MIDI CLIP FIXTURE";
    })) << "the package never loaded";

    const auto drawn = session.succeed("nolk_timeline_draw_midi_clip",
                                       object({ { "audioTrackId", static_cast<juce::int64>(instrumentTrack) },
                                                { "timelineStartTick", 384 },
                                                { "timelineLengthTicks", 384 } }));
    const auto clipId = static_cast<juce::int64>(drawn["midiClipId"]);
    ASSERT_GT(clipId, 0) << juce::JSON::toString(drawn);
    EXPECT_EQ(drawn["firstCreatedMidiClipId"], drawn["midiClipId"]);

    for (const int key : { 60, 64, 67 })
    {
        const auto added = session.succeed("nolk_midi_clip_add_note", object({ { "midiClipId", clipId },
                                                                               { "startTick", 0 },
                                                                               { "lengthTicks", 192 },
                                                                               { "key", key } }));
        EXPECT_GT(static_cast<juce::int64>(added["noteId"]), 0) << juce::JSON::toString(added);
    }
    const auto velocity = session.succeed("nolk_midi_clip_set_note_velocity",
                                          object({ { "midiClipId", clipId }, { "startTick", 0 }, { "velocity", 90 } }));
    EXPECT_EQ(velocity["changedNoteIds"].size(), 3) << juce::JSON::toString(velocity);

    // The clip as the SONG timeline draws it before and after the mute.
    const auto unmuted = settledContent(app);
    saveTestArtifact(unmuted, "mcp-midi-clip-unmuted.png");
    const auto muted = session.succeed("nolk_set_midi_clip_mute", object({ { "midiClipId", clipId }, { "muted", true } }));
    EXPECT_TRUE(static_cast<bool>(muted["changed"])) << juce::JSON::toString(muted);
    const auto enoughChange = [&](const juce::Image& shot) {
        return changedPixels(unmuted, shot, unmuted.getBounds()) > 200;
    };
    juce::Image mutedShot;
    ASSERT_TRUE(waitUntil(
        [&] {
            mutedShot = app.capture().getClippedImage(app.content()).createCopy();
            return enoughChange(mutedShot);
        },
        60s))
        << "the SONG timeline did not redraw the clip muted";
    mutedShot = settledContent(app);
    saveTestArtifact(mutedShot, "mcp-midi-clip-muted.png");

    // View > History: the draw, three notes, the velocity and the mute.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    ASSERT_TRUE(historyShowsRows(app, 6, "mcp-midi-clip-history.png"));

    // One Ctrl+Z unmutes the clip, and the timeline draws it as before.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    const auto clipMuted = [&](bool expected) {
        return session.pollUntil("nolk_get_project_state", [&](const juce::var& state) {
            if (const auto* clips = state["midiClips"].getArray())
                for (const auto& clip : *clips)
                    if (static_cast<juce::int64>(clip["midiClipId"]) == clipId)
                        return static_cast<bool>(clip["muted"]) == expected;
            return false;
        });
    };
    EXPECT_TRUE(clipMuted(false)) << "Ctrl+Z did not unmute the clip";
    EXPECT_TRUE(waitUntil(
        [&] { return changedPixels(unmuted, app.capture().getClippedImage(app.content()), unmuted.getBounds()) < 50; },
        60s))
        << "the timeline does not draw the clip unmuted again";

    // Edit > Redo mutes it again.
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(clipMuted(true)) << "Edit > Redo did not mute the clip again";

    ASSERT_TRUE(app.saveWithCtrlS([&] {
        const auto saved = savedMidiClip(package, static_cast<std::uint64_t>(clipId));
        return saved.found && saved.muted;
    })) << "project.json does not hold the muted clip";
    const auto saved = savedMidiClip(package, static_cast<std::uint64_t>(clipId));
    EXPECT_EQ(saved.velocities, (std::vector<int> { 90, 90, 90 }));
}

} // namespace
