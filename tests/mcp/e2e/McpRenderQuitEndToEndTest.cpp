// The real application under a virtual display, an agent rendering a two-hour song through the
// MCP SDK's own client: Ctrl+Q while the render runs ends the application at once (the render
// stops between two blocks instead of running to its end), the agent is told the server shut
// down and the call left nothing, and no render file is left in the library or its temporary
// folder. With a hosted plug-in on the master the same holds: the render's own instance goes
// on its worker while the quit waits for that worker.
#include "McpApplicationSession.h"
#include "McpScannedTestPlugins.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/TemporaryFolder.h"

#include "mcp/McpJson.h"
#include "mcp/MessageThreadCaller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using nolk::mcp::json::object;

constexpr double longSongToneRate = 48000.0;

// A 1 s tone at the start of track "LONG" and another two hours later: rendering the song goes
// through every block between them.
std::pair<nolk::domain::ProjectModel, std::vector<ApplicationUnderTest::SeededWav>> buildLongSong(
    const juce::File& scratch)
{
    SeedingSession seed;
    const GeneratedAudio tone { longSongToneRate, 2, static_cast<std::int64_t>(longSongToneRate), 16,
                                GeneratedAudioFiles::sine(440.0, longSongToneRate, 0.5f) };
    const auto file = scratch.getChildFile("tone.wav");
    EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, tone));
    const auto first = seed.session.importAudioFileToSongTimeline(file, 0, seed.sequencer, 0, 0, "TONE");
    EXPECT_TRUE(first.ok) << first.message;
    const std::int64_t twoHours = 2 * 60 * 60 * 192; // ticks at 120 BPM
    const auto last =
        seed.session.importAudioFileToSongTimeline(file, twoHours, seed.sequencer, first.audioLaneId, 0, "TONE");
    EXPECT_TRUE(last.ok) << last.message;
    EXPECT_TRUE(seed.session.renameAudioTrack(first.audioTrackId, "LONG"));
    seed.session.markSequencerStateDirty(seed.sequencer, false);
    auto model = seed.project(nolk::domain::PlaybackTarget::song());
    model.setName("MCP LONG SONG");
    return { std::move(model), { seed.seededWav(first.audioAssetId, tone) } };
}

// The largest file under the folder whose name starts with the prefix; -1 when there is none.
juce::int64 largestFileNamed(const juce::File& folder, const juce::String& prefix)
{
    juce::int64 largest = -1;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, prefix + "*"))
        largest = std::max(largest, file.getSize());
    return largest;
}

enum class MasterInsert
{
    none,
    testGain,
};

void quitWhileAnAgentRenders(MasterInsert insert)
{
    // Held for the whole test: the scan's own initialiser would otherwise shut JUCE down under
    // the seeding that follows.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The session's temporary folders go under the fresh home, where the test can watch them.
    McpApplicationSession session({ "XDG_RUNTIME_DIR", "XDG_CACHE_HOME" });
    ASSERT_EQ(session.problem(), "");
    auto& app = session.app();
    TemporaryFolder scanFolder;
    auto [model, wavs] = buildLongSong(app.home());
    if (insert == MasterInsert::testGain)
    {
        const auto gain = scanTestGainInto(app.home(), scanFolder.file("custom plugins"));
        ASSERT_TRUE(gain.has_value()) << "the scan found no Test Gain";
        nolk::domain::InsertEffectState master;
        master.id = "master-test-gain";
        master.kind = nolk::domain::InsertEffectKind::externalPlugin;
        master.plugin = *gain;
        ASSERT_TRUE(model.setMasterInsertChain({ { master } }));
    }
    const auto package = app.seedPackage(std::move(model), "MCP LONG SONG", wavs);
    ASSERT_TRUE(package.isDirectory());
    ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    const auto loaded = session.succeed("nolk_load_project", object({ { "path", package.getFullPathName() } }));
    ASSERT_EQ(loaded["projectName"].toString(), "MCP LONG SONG") << juce::JSON::toString(loaded);

    const auto operations = app.home().getChildFile(".cache/Nolk Studio Project Operations");
    const auto renders = app.library().getChildFile("Renders");
    std::atomic<bool> answered { false };
    juce::var result;
    std::thread agent([&] {
        result = session.call("nolk_render_song_master", object({ { "name", "Long" }, { "range", "all" } }));
        answered = true;
    });
    const bool rendering =
        waitUntil([&] { return largestFileNamed(operations, "timeline-render") > (1 << 20) || answered; }, 120s);

    bool quitInTime = false;
    if (rendering && ! answered)
    {
        EXPECT_TRUE(app.pressInMainWindow("ctrl+q"));
        // Rendered to its end, the song would hold the quit for far longer.
        quitInTime = app.waitForExit(10s) == std::optional<int> { 0 };
    }
    if (! quitInTime)
        app.kill();
    agent.join();

    ASSERT_TRUE(rendering) << "the render never began";
    EXPECT_TRUE(quitInTime) << "Ctrl+Q waited for the render";
    EXPECT_TRUE(static_cast<bool>(result["isError"])) << juce::JSON::toString(result);
    EXPECT_EQ(result["structuredContent"]["error"].toString(), nolk::mcp::MessageThreadCaller::stageStoppedMessage)
        << juce::JSON::toString(result);
    EXPECT_EQ(largestFileNamed(renders, ""), -1) << "a render file is left in the library";
    EXPECT_EQ(largestFileNamed(operations, "timeline-render"), -1) << "the temporary render is left";
}

TEST(McpRenderQuitEndToEndTest, CtrlQWhileAnAgentRendersEndsTheApplicationAtOnceAndLeavesNoRender)
{
    quitWhileAnAgentRenders(MasterInsert::none);
}

TEST(McpRenderQuitEndToEndTest, CtrlQWhileAnAgentRendersThroughAHostedPlugInEndsTheApplicationAtOnce)
{
    quitWhileAnAgentRenders(MasterInsert::testGain);
}

} // namespace
