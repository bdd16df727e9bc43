// The real application with Test Synth in its known-plug-in list, driven by an agent through the
// MCP SDK's own client and by the user through real keys and menus: three generated WAVs (one
// mono) dropped on the SONG timeline at tick 384 in one call show as three new rows and as one
// step in View > History; one Ctrl+Z takes all three back and Edit > Redo brings them again; an
// instrument track gets Test Synth from the scanned list and its editor opens; Ctrl+S writes the
// four tracks to project.json.
#include "McpApplicationSession.h"
#include "McpScannedTestPlugins.h"
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"

#include "mcp/McpJson.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using nolk::mcp::json::object;

juce::File seedEmptyPackage(ApplicationUnderTest& app)
{
    SeedingSession seed;
    auto project = seed.project(nolk::domain::PlaybackTarget::pattern());
    project.setName("MCP TRACKS");
    return app.seedPackage(std::move(project), "MCP TRACKS", {});
}

juce::File writeWav(const TemporaryFolder& folder, const juce::String& name, int channels, double frequency)
{
    const auto file = folder.file(name);
    GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = channels;
    audio.numFrames = 48000;
    audio.bitsPerSample = 16;
    audio.sample = GeneratedAudioFiles::sine(frequency, 48000.0, 0.7f);
    EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio)) << name;
    return file;
}

int trackCount(const juce::var& state)
{
    return state["audioTracks"].size();
}

// The plug-in object an agent sends for Test Synth: its row of the scanned list when the tool
// lists it, else the description the scan stored.
juce::var testSynthPlugin(McpApplicationSession& session, const nolk::domain::ExternalPluginInsertState& scanned)
{
    const auto listed = session.call("nolk_list_scanned_plugins");
    if (const auto* rows = listed["structuredContent"]["plugins"].getArray())
        for (const auto& row : *rows)
            if (row["name"].toString() == "Test Synth")
                return object({ { "name", row["name"] }, { "formatName", row["format"] },
                                { "identifier", row["identifier"] }, { "fileOrIdentifier", row["fileOrIdentifier"] },
                                { "manufacturerName", row["manufacturer"] } });
    return object({ { "name", juce::String(scanned.name) },
                    { "formatName", juce::String(scanned.formatName) },
                    { "identifier", juce::String(scanned.identifier) },
                    { "fileOrIdentifier", juce::String(scanned.fileOrIdentifier) } });
}

// The saved tracks once project.json holds `count` of them.
juce::var savedTracks(const juce::File& package)
{
    return juce::JSON::parse(package.getChildFile("project.json"))["audioTracks"];
}

TEST(McpTimelineTracksEndToEndTest, DroppedFilesAreOneStepAndAnInstrumentTrackPlaysTestSynth)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    const auto scanned = scanTestSynthIntoHome(app.home());
    ASSERT_TRUE(scanned.has_value()) << "Test Synth did not reach the known-plug-in list";
    const auto package = seedEmptyPackage(app);
    ASSERT_TRUE(package.isDirectory());
    TemporaryFolder audioFolder;
    const juce::StringArray paths { writeWav(audioFolder, "Kick Loop.wav", 2, 60.0).getFullPathName(),
                                    writeWav(audioFolder, "Vocal.wav", 1, 440.0).getFullPathName(),
                                    writeWav(audioFolder, "Pad.wav", 2, 220.0).getFullPathName() };
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";

    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP TRACKS") << juce::JSON::toString(loaded);
    ASSERT_EQ(trackCount(session.succeed("nolk_get_project_state")), 0);

    const auto content = app.content();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto timelineBody = metrics.timelineBody + content.getPosition();
    juce::Image before;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto previous = before;
            before = app.capture().getClippedImage(timelineBody).createCopy();
            return ! previous.isNull() && sameImage(previous, before);
        },
        60s))
        << "the SONG timeline never settled";

    juce::Array<juce::var> pathValues;
    for (const auto& path : paths)
        pathValues.add(path);
    const auto dropped = session.succeed("nolk_browser_add_audio_files_to_song_timeline",
                                         object({ { "paths", pathValues }, { "timelineStartTick", 384 } }));
    ASSERT_EQ(static_cast<int>(dropped["importedCount"]), 3) << juce::JSON::toString(dropped);
    EXPECT_EQ(dropped["imports"][1]["channelMode"].toString(), "mono");
    EXPECT_EQ(dropped["imports"][0]["channelMode"].toString(), "stereo");

    // Three new rows on the SONG page: the track area differs from the empty one in each row's
    // band.
    juce::Image after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = app.capture().getClippedImage(timelineBody).createCopy();
            return changedPixels(before, after, before.getBounds()) > before.getWidth() * 3;
        },
        60s))
        << "the SONG timeline shows no new rows";
    saveTestArtifact(after, "mcp-timeline-three-dropped-tracks.png");
    app.screenshot("mcp-timeline-three-dropped-tracks-window.png");

    // View > History: the load, then the drop, as two steps.
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), content,
                                    applicationHeaderBackground);
    const bool listed = history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 2; });
    saveTestArtifact(history.shot, "mcp-timeline-history-drop.png");
    ASSERT_TRUE(listed) << "View > History does not list the load and the drop";
    ASSERT_TRUE(history.close());

    // One Ctrl+Z takes all three tracks back; Edit > Redo brings them again.
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state", [](const juce::var& s) { return trackCount(s) == 0; }))
        << "Ctrl+Z did not take the three tracks back";
    EXPECT_TRUE(waitUntil([&] { return changedPixels(before, app.capture().getClippedImage(timelineBody),
                                                     before.getBounds())
                                       < before.getWidth(); },
                          60s))
        << "the SONG timeline still shows the rows";
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u) << "the Edit menu";
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Edit > Redo";
    }
    EXPECT_TRUE(session.pollUntil("nolk_get_project_state", [](const juce::var& s) { return trackCount(s) == 3; }))
        << "Redo did not bring the three tracks back";

    // An instrument track plays Test Synth, named as the scanned list names it.
    const auto added = session.succeed("nolk_add_instrument_track");
    const auto instrumentTrack = added["audioTrackId"];
    ASSERT_EQ(added["kind"].toString(), "instrument") << juce::JSON::toString(added);
    const auto plugin = testSynthPlugin(session, *scanned);
    const auto assigned = session.succeed("nolk_set_instrument_track_input",
                                          object({ { "audioTrackId", instrumentTrack }, { "plugin", plugin } }));
    EXPECT_EQ(assigned["instrumentPlugin"]["identifier"].toString(), juce::String(scanned->identifier))
        << juce::JSON::toString(assigned);

    // Its editor opens through the desktop's own hook.
    const auto editor = session.succeed("nolk_open_instrument_track_editor",
                                        object({ { "audioTrackId", instrumentTrack } }));
    EXPECT_TRUE(static_cast<bool>(editor["editorOpened"])) << juce::JSON::toString(editor);
    const auto editorWindow = app.connection().waitForViewableWindow("Test Synth", 60s);
    EXPECT_NE(editorWindow, 0u) << "no Test Synth editor window";
    if (editorWindow != 0)
        saveTestArtifact(app.connection().capture(editorWindow), "mcp-timeline-test-synth-editor.png");

    // Ctrl+S: project.json holds the three audio tracks (one mono) and the instrument track.
    ASSERT_TRUE(app.saveWithCtrlS([&] { return savedTracks(package).size() == 4; }))
        << juce::JSON::toString(savedTracks(package));
    const auto saved = savedTracks(package);
    int mono = 0;
    int audio = 0;
    juce::String instrumentIdentifier;
    for (const auto& track : *saved.getArray())
    {
        if (track["kind"].toString() == "instrument")
        {
            EXPECT_EQ(static_cast<juce::int64>(track["id"]), static_cast<juce::int64>(instrumentTrack));
            instrumentIdentifier = track["instrumentPlugin"]["identifier"].toString();
            continue;
        }
        ++audio;
        mono += track["channelMode"].toString() == "mono" ? 1 : 0;
    }
    EXPECT_EQ(audio, 3);
    EXPECT_EQ(mono, 1);
    EXPECT_EQ(instrumentIdentifier, juce::String(scanned->identifier));
}

} // namespace
