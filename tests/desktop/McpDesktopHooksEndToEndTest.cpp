// The real application under a virtual display with a fresh home and the MCP server switched
// on, a package with two muted audio tracks loaded through File > Load Recent: the SDK's own
// client sets the DARK 2 palette, the DRAW tool, clears the mutes and sets 32-bit float imports;
// the screen, View > History, the saved project and the settings file show each. The MCP
// dialog's OFF and ON then stop and start the server.
#include "ApplicationHistoryModal.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "SeedingSession.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TestProcesses.h"

#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "mcp/McpJson.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::mcp::json::object;

// Both are opaque ARGB values. The screen check counts the background without giving a tolerance
// and the accent within 8 of this value.
constexpr juce::uint32 dark2Background = 0xFF0D1020u;
constexpr juce::uint32 dark2Accent = 0xFFFFB84Du;

// One entry for runMcpSdkClientCalls, in the name and arguments shape of an MCP tool call. A tool
// without parameters still gets an empty object.
juce::var call(const juce::String& name, const juce::var& arguments)
{
    return object({ { "name", name }, { "arguments", arguments } });
}

// The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
nolk::domain::ProjectModel projectWithTwoMutedTracks()
{
    SeedingSession seed;
    for (int i = 0; i < 2; ++i)
    {
        std::uint64_t track = 0;
        EXPECT_TRUE(seed.session.createAudioTrackForSongTimeline(seed.sequencer, track,
                                                                 nolk::domain::AudioTrackChannelMode::stereo));
        // This is a copy, so muting it leaves the track as it was until setAudioTrackMixState
        // hands it back.
        auto mix = seed.session.findAudioTrack(track)->mixState();
        mix.muted = true;
        EXPECT_TRUE(seed.session.setAudioTrackMixState(track, mix));
    }
    return seed.project(nolk::domain::PlaybackTarget::pattern());
}

// Writes each parsed track back to JSON text and looks for the mute flag at any depth, so a track
// counts once however often the flag occurs in it. The spacing in the search text is that of
// JSON::toString, not of the file. A file that is missing or does not parse gives 0.
int mutedTracksIn(const juce::File& package)
{
    const auto json = juce::JSON::parse(package.getChildFile("project.json"));
    int muted = 0;
    if (const auto* tracks = json["audioTracks"].getArray())
        for (const auto& track : *tracks)
            muted += juce::JSON::toString(track).contains("\"muted\": true") ? 1 : 0;
    return muted;
}

// Counts the lines that hold the text anywhere, not just at their start. A log that does not exist
// yet counts as 0.
int logLinesStartingWith(const juce::File& log, const juce::String& prefix)
{
    juce::StringArray lines;
    lines.addLines(log.loadFileAsString());
    int count = 0;
    for (const auto& line : lines)
        count += line.contains(prefix) ? 1 : 0;
    return count;
}

TEST(McpDesktopHooksEndToEndTest, AnAgentsPaletteToolMutesAndImportFormatShowAndAreKept)
{
    const juce::File work(NOLK_MCP_SDK_CLIENT_WORK);
    ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");

    ApplicationUnderTest app({});
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
    const auto appFolder = app.home().getChildFile(".config/Nolk Studio");
    const auto discoveryFile = appFolder.getChildFile("mcp-server.json");
    const auto log = appFolder.getChildFile("nolkstudio-current.log");
    const auto package = app.seedPackage(projectWithTwoMutedTracks(), "MUTED PAIR", {});
    // The save check further down waits for 0, which proves something only if the package held 2
    // to begin with.
    ASSERT_EQ(mutedTracksIn(package), 2);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s)) << "the server did not start";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    // The agent waits for the loaded project: its two tracks in the recording state.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each try runs the client anew. The calls below must not go out before the package is
            // open, as they count on its two muted tracks.
            const auto run = runMcpSdkClientCalls(work, discoveryFile,
                                                  juce::Array<juce::var> { call("nolk_get_recording_state", object({})) });
            return run.report["results"][0]["structuredContent"]["tracks"].size() == 2;
        },
        60s))
        << "the package's two tracks never showed";

    // All four calls go in one run, and the results are read by the calls' order: 0 palette, 1
    // tool, 2 mutes, 3 import format.
    const auto run = runMcpSdkClientCalls(
        work, discoveryFile,
        juce::Array<juce::var> { call("nolk_set_ui_theme_palette", object({ { "preset", "dark2" } })),
                                 call("nolk_set_timeline_tool", object({ { "tool", "draw" } })),
                                 call("nolk_clear_timeline_mutes", object({})),
                                 call("nolk_set_audio_import_settings", object({ { "bitDepth", 32 } })) });
    ASSERT_EQ(run.exitCode, 0) << juce::JSON::toString(run.report, true);
    const auto& results = run.report["results"];
    ASSERT_EQ(results.size(), 4) << juce::JSON::toString(run.report, true);
    // A result without an isError field reads as false and so passes as a success.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(static_cast<bool>(results[i]["isError"])) << juce::JSON::toString(results[i]);
    EXPECT_EQ(results[0]["structuredContent"]["activePresetLabel"].toString(), "DARK 2");
    EXPECT_EQ(results[1]["structuredContent"]["tool"].toString(), "draw");
    EXPECT_EQ(static_cast<int>(results[2]["structuredContent"]["changedCount"]), 2);
    EXPECT_EQ(results[3]["structuredContent"]["bitRate"].toString(), "32 BIT FLOAT");

    // DARK 2 on screen: its background and its accent, DRAW underlined in the toolbar.
    const auto content = app.content();
    // The layout is worked out for a content area at the origin, so each rectangle taken from it
    // is moved by the content's position to match the window's captures.
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto toolbar = metrics.timelineToolbar.reduced(12, 6) + content.getPosition();
    const Box select(toolbar.getX(), toolbar.getY(), 70, toolbar.getHeight());
    // DRAW follows five buttons 70, 48, 64, 70 and 58 wide with gaps of 6, so it starts 340 pixels
    // right of SELECT's left edge.
    const Box draw(toolbar.getX() + 70 + 6 + 48 + 6 + 64 + 6 + 70 + 6 + 58 + 6, toolbar.getY(), 58, toolbar.getHeight());
    juce::Image shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = app.capture();
            // Both must hold in the same capture, which the accent checks after the wait then
            // reuse.
            return countPixels(shot, content, dark2Background) > 500 && countNear(shot, draw, juce::Colour(dark2Accent), 8) > 10;
        },
        60s))
        << "no DARK 2 background or no DRAW underline";
    saveTestArtifact(shot, "mcp-hooks-dark2-draw.png");
    EXPECT_GT(countNear(shot, content, juce::Colour(dark2Accent), 8), 30) << "#FFB84D accents";
    EXPECT_EQ(countNear(shot, select, juce::Colour(dark2Accent), 8), 0) << "SELECT is no longer lit";

    // View > History: three steps (palette, mutes, import format; the tool is no step).
    // The header in DARK 2's colour while the modal is closed.
    const auto headerFill = app.capture().getPixelAt(content.getCentreX(), content.getY() + 1).getARGB();
    // The header colour comes from a capture made after the palette change, since the colour the
    // application started with no longer applies.
    ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), content, headerFill);
    EXPECT_TRUE(history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 3; }))
        << "HISTORY lists the import format, the mutes and Change UI palette to DARK 2";
    saveTestArtifact(history.shot, "mcp-hooks-history.png");
    ASSERT_TRUE(history.close()) << "HISTORY stayed open";

    // Ctrl+S keeps the cleared mutes; the settings file keeps the import format.
    ASSERT_TRUE(app.saveWithCtrlS([&] { return mutedTracksIn(package) == 0; })) << "project.json still holds a muted track";
    EXPECT_EQ(storedApplicationSetting(app.home(), "desktop.audioImport.bitRate"), "32f");

    // The MCP dialog: OFF stops the server and removes the discovery file, ON starts it again.
    const auto header = metrics.header + content.getPosition();
    const auto beforeDialog = app.capture();
    // A click that goes unanswered under load is repeated, one every two seconds at most.
    auto lastClick = std::chrono::steady_clock::now() - 10s;
    // Starting lastClick ten seconds back lets the first click through at once. It is set back
    // again before the OFF and ON waits for the same reason.
    const auto clickNowAndThen = [&](juce::Point<int> where) {
        if (std::chrono::steady_clock::now() - lastClick < 2s)
            return;
        lastClick = std::chrono::steady_clock::now();
        app.click(where);
    };

    const int w = content.getWidth(), h = content.getHeight();
    const int W = std::min(w, 696), H = std::min(h, 556);
    // With content 1280 wide at x 0, W is 696 and inner.x is 310 + 28 = 338. That puts rowRight at
    // 926, OFF at 892, ON at 816, and a panel 660 wide from x 310, centred in the content.
    const juce::Point<int> inner((w - W + 36) / 2 + 28 + content.getX(), (h - H + 36) / 2 + 22 + content.getY());
    const int rowRight = inner.x + 16 + (W - 92) - 32;
    const juce::Point<int> off(rowRight - 34, inner.y + 116 + 17);
    const juce::Point<int> on(rowRight - 68 - 8 - 34, off.y);
    const Box panel(inner.x - 28, inner.y - 22, W - 36, H - 36);
    const juce::Point<int> mcpButton(header.getRight() - 20 - 40 - 6 - 20, header.getCentreY());
    ASSERT_TRUE(waitUntil(
        [&] {
            // The dialog counts as open once over a quarter of its area has changed. Looking
            // before clicking keeps a further click from landing on an open dialog.
            if (changedPixels(beforeDialog, app.capture(), panel) > panel.getWidth() * panel.getHeight() / 4)
                return true;
            clickNowAndThen(mcpButton);
            return false;
        },
        60s))
        << "no MCP dialog";
    lastClick = std::chrono::steady_clock::now() - 10s;
    app.screenshot("mcp-hooks-modal-on.png");
    ASSERT_TRUE(waitUntil(
        [&] {
            // Clicks stop once the file is gone, while the wait goes on for the log line. Exactly
            // one such line is accepted, so a second disabling would fail the test.
            if (discoveryFile.existsAsFile())
                clickNowAndThen(off);
            return !discoveryFile.existsAsFile() && logLinesStartingWith(log, "Nolk Studio MCP server disabled") == 1;
        },
        60s))
        << "OFF left the server running";
    app.screenshot("mcp-hooks-modal-off.png");
    lastClick = std::chrono::steady_clock::now() - 10s;
    EXPECT_EQ(storedApplicationSetting(app.home(), "mcpServerEnabled"), "0");

    ASSERT_TRUE(waitUntil(
        [&] {
            // The mirror of OFF: clicks only while there is no file. The count covers the whole
            // log, so ON's line must be the only one of its kind since the application started.
            if (!discoveryFile.existsAsFile())
                clickNowAndThen(on);
            return discoveryFile.existsAsFile()
                   && logLinesStartingWith(log, "Nolk Studio MCP server enabled on 127.0.0.1:") == 1;
        },
        60s))
        << "ON did not start the server";
    // Takes what lies between the last colon and the next slash: "host:5000/path" gives "5000".
    // The log line must then name the same port as the discovery file.
    const auto port = juce::JSON::parse(discoveryFile)["url"].toString().fromLastOccurrenceOf(":", false, false).upToFirstOccurrenceOf("/", false, false);
    EXPECT_EQ(logLinesStartingWith(log, "Nolk Studio MCP server enabled on 127.0.0.1:" + port), 1);
    EXPECT_EQ(storedApplicationSetting(app.home(), "mcpServerEnabled"), "1");
    app.screenshot("mcp-hooks-modal-on-again.png");

    // Any exit code will do here, as long as there is one.
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
