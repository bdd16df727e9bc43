// The real application with a fresh home on a private virtual X display, its MCP server on, a
// stem-service key stored, a plug-in scan log that quotes the key and a stand-in xdg-open first
// on its PATH. A package is loaded, the application is killed and started again: the crash card
// shows; COPY REPORT ID puts the killed session's id on the X clipboard; EXPORT SUPPORT BUNDLE
// hands the zip to xdg-open, and the zip holds the five documents and the scan log but neither
// the MCP token, the key nor the package's path; an agent's SDK client reads the killed
// session's summary; START SAFE MODE closes the card and the marker records the request.
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "DiagnosticsTestFiles.h"
#include "ScreenshotColourProbes.h"
#include "SeedingSession.h"
#include "XClipboard.h"
#include "XdgOpenStandIn.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/TestProcesses.h"

#include "mcp/McpJson.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;
using nolk::mcp::json::object;

constexpr const char* stemKey = "stem-key-e2e-0123456789abcdef";

juce::var call(const juce::String& name)
{
    return object({ { "name", name }, { "arguments", object({}) } });
}

juce::StringArray linesOf(const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());
    lines.removeEmptyStrings(false);
    return lines;
}

class CrashRecoveryEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_NO_FATAL_FAILURE(writeXdgOpenStub(stubs.file({}), revealRecord));
    }

    juce::File appFolder() const { return app.home().getChildFile(".config/Nolk Studio"); }
    juce::File marker() const { return appFolder().getChildFile("Diagnostics/sessions/current-session.json"); }
    juce::File discoveryFile() const { return appFolder().getChildFile("mcp-server.json"); }

    // The crash card and its rows in window coordinates, for the 1280 x 720 window.
    Box card() const
    {
        const auto local = app.content().withZeroOrigin();
        return Box((local.getWidth() - 820) / 2, (local.getHeight() - 336) / 2, 820, 336)
               + app.content().getPosition();
    }
    Box statusRow() const { return { card().getX() + 34, card().getY() + 24 + 36 + 44 + 96 + 10, 752, 24 }; }
    // The centre of action button `index` (0 export, 1 logs, 2 copy, 3 safe mode).
    juce::Point<int> button(int index) const
    {
        const int widths[] = { 188, 104, 142, 150 };
        int x = card().getX() + 34;
        for (int i = 0; i < index; ++i)
            x += widths[i] + 10;
        return { x + widths[index] / 2, statusRow().getBottom() + 10 + 14 + 17 };
    }

    bool cardShows() const
    {
        return near(app.capture().getPixelAt(card().getX() + 12, card().getBottom() - 12), role(Role::modalBackground),
                    2);
    }
    bool headerShows() const
    {
        return app.capture().getPixelAt(app.content().getCentreX(), app.content().getY() + 1).getARGB()
               == applicationHeaderBackground;
    }
    // The status line's accent text, present only while the line holds a text.
    int statusPixels() const { return countNear(app.capture(), statusRow(), role(Role::accent), 40); }
    bool statusShows() const { return statusPixels() > 30; }

    TemporaryFolder stubs;
    juce::File revealRecord = stubs.file("revealed.txt");
    ApplicationUnderTest app { optionsWithStandInsOnPath(stubs.file({})) };
};

TEST_F(CrashRecoveryEndToEndTest, AfterAKillTheCardCopiesExportsAndRequestsSafeMode)
{
    const juce::File work(NOLK_MCP_SDK_CLIENT_WORK);
    ASSERT_EQ(prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");
    ASSERT_TRUE(seedApplicationSetting(app.home(), "mcpServerEnabled", "1"));
    ASSERT_TRUE(appFolder().getChildFile("stem-service.key").replaceWithText(stemKey));
    ASSERT_TRUE(appFolder().getChildFile("plugin-scan.log").replaceWithText("scan started\nkey=" + juce::String(stemKey)
                                                                           + "\n"));
    // One audio track: an agent sees the package loaded when the recording state lists it.
    SeedingSession seed;
    std::uint64_t track = 0;
    ASSERT_TRUE(seed.session.createAudioTrackForSongTimeline(seed.sequencer, track,
                                                             nolk::domain::AudioTrackChannelMode::stereo));
    auto model = seed.project(nolk::domain::PlaybackTarget::pattern());
    model.setName("PRIVATE BEAT");
    const auto package = app.seedPackage(std::move(model), "PRIVATE BEAT", {});
    ASSERT_TRUE(package.isDirectory());

    // The first run loads the package and is killed.
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitUntil([&] { return discoveryFile().existsAsFile(); }, 60s)) << "the server did not start";
    ASSERT_TRUE(app.loadRecent(0));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto run = runMcpSdkClientCalls(work, discoveryFile(),
                                                  juce::Array<juce::var> { call("nolk_get_recording_state") });
            return run.report["results"][0]["structuredContent"]["tracks"].size() == 1;
        },
        60s))
        << "the package did not load";
    const auto firstToken = juce::JSON::parse(discoveryFile())["token"].toString();
    ASSERT_TRUE(firstToken.isNotEmpty());
    juce::String killedId;
    ASSERT_TRUE(waitUntil(
        [&] {
            killedId = readMarker(marker())["sessionId"].toString();
            return killedId.isNotEmpty();
        },
        60s));
    ASSERT_TRUE(app.kill());

    // The next run greets the user with the card.
    ASSERT_TRUE(app.restartUnderACard());
    ASSERT_TRUE(waitUntil([&] { return cardShows(); }, 60s)) << "no crash card";
    ASSERT_TRUE(waitUntil([&] { return readMarker(marker())["sessionId"].toString() != killedId; }, 60s));
    const auto copies = filesMatching(marker().getParentDirectory(), "previous-unclean-session-*.json");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readMarker(copies[0])["sessionId"].toString(), killedId);
    app.screenshot("crash-recovery-card.png");

    ASSERT_TRUE(app.clickUntil(button(2), [&] { return clipboardText(app.displayName()) == killedId; }))
        << clipboardText(app.displayName()) << " is not " << killedId;
    EXPECT_TRUE(waitUntil([&] { return statusShows(); }, 30s)) << "REPORT ID COPIED does not show";
    app.screenshot("crash-recovery-id-copied.png");
    const int copiedPixels = statusPixels();

    ASSERT_TRUE(app.clickUntil(button(0), [&] { return revealRecord.existsAsFile(); })) << "xdg-open was not started";
    const auto revealed = linesOf(revealRecord);
    ASSERT_EQ(revealed.size(), 1) << revealed.joinIntoString("\n");
    const juce::File zip(revealed[0]);
    EXPECT_TRUE(zip.existsAsFile());
    EXPECT_TRUE(zip.isAChildOf(appFolder().getChildFile("Diagnostics"))) << zip.getFullPathName();
    EXPECT_TRUE(zip.getFileName().startsWith("nolkstudio-support-")) << zip.getFileName();
    // "SUPPORT BUNDLE EXPORTED: " and the zip's name: a line far longer than REPORT ID COPIED.
    EXPECT_TRUE(waitUntil([&] { return statusPixels() > copiedPixels * 2; }, 30s)) << "the export's status does not show";
    app.screenshot("crash-recovery-bundle-exported.png");

    const auto token = juce::JSON::parse(discoveryFile())["token"].toString();
    ASSERT_TRUE(token.isNotEmpty());
    juce::ZipFile bundle(zip);
    juce::StringArray names;
    for (int index = 0; index < bundle.getNumEntries(); ++index)
    {
        const auto name = bundle.getEntry(index)->filename;
        names.add(name);
        std::unique_ptr<juce::InputStream> stream(bundle.createStreamForEntry(index));
        ASSERT_NE(stream, nullptr) << name;
        const auto text = stream->readEntireStreamAsString();
        EXPECT_FALSE(text.contains(token)) << name;
        EXPECT_FALSE(text.contains(firstToken)) << name << ": the killed session's token";
        EXPECT_FALSE(text.contains(stemKey)) << name;
        EXPECT_FALSE(text.contains(package.getFullPathName())) << name;
        if (name == "vst/plugin-scan.log")
        {
            EXPECT_TRUE(text.startsWith("scan started")) << text;
        }
    }
    for (const auto* name : { "diagnostic-summary.json", "audio-midi-status.json", "undo-history.json",
                              "mcp-tool-calls.json", "vst-scan-summary.json", "vst/plugin-scan.log" })
        EXPECT_TRUE(names.contains(name)) << name << " is not in " << names.joinIntoString(", ");

    // An agent reads what the card reports on.
    const auto run = runMcpSdkClientCalls(work, discoveryFile(),
                                          juce::Array<juce::var> { call("nolk_get_last_crash_summary") });
    ASSERT_EQ(run.exitCode, 0) << juce::JSON::toString(run.report, true);
    const auto summary = run.report["results"][0]["structuredContent"];
    EXPECT_TRUE(static_cast<bool>(summary["ok"])) << juce::JSON::toString(run.report, true);
    EXPECT_TRUE(static_cast<bool>(summary["found"]));
    EXPECT_EQ(summary["sessionId"].toString(), killedId);
    EXPECT_EQ(summary["reportId"].toString(), killedId);
    EXPECT_FALSE(static_cast<bool>(summary["cleanExit"]));

    ASSERT_TRUE(app.clickUntil(button(3), [&] { return !cardShows(); })) << "START SAFE MODE left the card up";
    ASSERT_TRUE(waitUntil([&] { return headerShows(); }, 60s));
    // The request writes the marker with its own status; the next heartbeat or runtime update
    // writes "running" again, and the flag is carried in every write after it.
    EXPECT_TRUE(waitUntil([&] { return static_cast<bool>(readMarker(marker())["safeModeRequested"]); }, 60s))
        << readMarker(marker())["status"].toString();
    const auto status = readMarker(marker())["status"].toString();
    EXPECT_TRUE(status == "safe-mode-requested" || status == "running") << status;
    app.screenshot("crash-recovery-safe-mode.png");
    EXPECT_TRUE(app.interrupt(60s).has_value());
}

} // namespace
