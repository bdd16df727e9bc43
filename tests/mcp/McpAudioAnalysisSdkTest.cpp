// Silence analysis, a silence-removal job and the pad transient analysis called by the SDK's
// own client on the headless host: the analysis on the message thread, the job's analysis on
// the pool, its cuts back on the message thread. Each runs on the project as built in the
// session and on the same project saved to its folder and opened again from there.
#include "McpHostFixture.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "project/ProjectAssetStore.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/McpSdkClient.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

namespace nolk::mcp::test
{
namespace
{
// Puts audio with a known gap or known hits into a session, calls the analysis tools through the
// SDK client and checks the numbers that come back. The fixture registers three test tools as thin
// lambdas over the host's service, and the free helpers shape the calls and the schema that the
// two clip tools share. Each test prepares the client, writes and imports its audio, reopens the
// project if the parameter asks for it, and only then runs the client. A removal job may still be
// running when the client has finished, so its end is awaited on the host.
juce::var call(const juce::String& name, const juce::var& arguments)
{
    return json::object({ { "name", name }, { "arguments", arguments } });
}

juce::var clipSchema()
{
    return json::object({ { "type", "object" },
                          { "properties", json::object({ { "audioClipId", json::object({ { "type", "integer" } }) } }) } });
}

// The value decides only whether reopenWhenLoadedFromDisk does anything; the test bodies are the
// same for both origins.
enum class ProjectOrigin
{
    BuiltInTheSession,
    LoadedFromDisk
};

class McpAudioAnalysisSdkTest : public McpHostFixture, public ::testing::WithParamInterface<ProjectOrigin>
{
protected:
    // The registering lambda goes to the base constructor, before work and sources exist, so it
    // must not use them itself. It just stores handlers, which reach host later, when a call
    // arrives.
    McpAudioAnalysisSdkTest()
        : McpHostFixture([this](ToolRegistry& registry) {
              registry.push_back({ "test_analyze_audio_clip_silence", "Analyse silence", "Silence of one clip.",
                                   clipSchema(), true, [this](const juce::var& arguments) {
                                       // A juce::var has no unsigned 64-bit integer, so clip ids
                                       // travel as int64 and are cast back to the service's type
                                       // here.
                                       return host.service().analyzeAudioClipSilence(
                                           static_cast<std::uint64_t>(static_cast<juce::int64>(arguments["audioClipId"])),
                                           -45.0, 250.0, 80.0, true);
                                   } });
              registry.push_back({ "test_remove_silence_job", "Remove silence", "Starts a removal job.", clipSchema(),
                                   false, [this](const juce::var& arguments) {
                                       // The answer carries the job's id and not its outcome; the
                                       // caller has to poll asyncJobResult with that id until the
                                       // status is no longer running.
                                       const auto id = startClipSilenceRemovalJob(
                                           host.service(),
                                           static_cast<std::uint64_t>(static_cast<juce::int64>(arguments["audioClipId"])),
                                           {});
                                       return host.service().asyncJobStartedResult(id);
                                   } });
              registry.push_back({ "test_analyze_pad_waveform", "Analyse pad", "Transients of pad A1.",
                                   json::object({ { "type", "object" } }), true, [this](const juce::var&) {
                                       return host.service().analyzePadWaveformTransients(1, 1, 0.55, 80.0, 32);
                                   } });
          })
    {
    }

    // For a project loaded from disk: saves it to its project folder and opens it from there,
    // checking that the asset the tools will render is the folder's own copy.
    void reopenWhenLoadedFromDisk(const domain::AudioAssetReference& asset)
    {
        if (GetParam() != ProjectOrigin::LoadedFromDisk)
            return;
        auto& session = host.session();
        const auto saved = session.saveCurrentProjectAs("Silence Agent", &host.sequencer());
        // A failed ASSERT leaves only this helper, not the test. Callers therefore wrap the call
        // in ASSERT_NO_FATAL_FAILURE, or they would go on with a project that was never reopened.
        ASSERT_TRUE(saved.ok) << saved.message;
        // Asked for after the save, so that it is the saved project's folder; the load and the
        // asset lookup below both use this same path.
        const auto folder = session.getCurrentProjectLocation();
        ASSERT_TRUE(folder.isDirectory());
        const auto loaded = session.loadProjectFromLocation(folder, &host.sequencer());
        ASSERT_TRUE(loaded.ok) << loaded.message;
        ASSERT_EQ(session.getCurrentProjectLocation(), folder);

        // The store knows both the staging root and the project folder. Checking that the file
        // lies under the folder rules out the staged copy, with which the tools could succeed
        // without the saved asset ever being read.
        const auto file = project::ProjectAssetStore(session.getStagingRoot(), folder).resolveAsset(asset);
        EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();
        EXPECT_TRUE(file.isAChildOf(folder)) << file.getFullPathName();
    }

    const juce::File work { NOLK_MCP_SDK_CLIENT_WORK };
    nolk::test::TemporaryFolder sources;
};

TEST_P(McpAudioAnalysisSdkTest, TheAnalysisAndARemovalJobSplitTheClipAroundItsGap)
{
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");

    // 1 s tone, 2 s zeros, 1 s tone.
    nolk::test::GeneratedAudio audio;
    // 176400 frames; the frame counts in this test take the rate to be 44100, the one also given
    // to the sine.
    audio.numFrames = 4 * 44100;
    audio.bitsPerSample = 32;
    const auto sine = nolk::test::GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f);
    // The sine is captured by value, so the generator owns what it calls. Frames 44100 to 132299
    // are exact zeros, which gives a gap of 88200 frames or 2000 ms.
    audio.sample = [sine](int channel, std::int64_t frame) {
        return frame < 44100 || frame >= 3 * 44100 ? sine(channel, frame) : 0.0f;
    };
    const auto file = sources.file("gap.wav");
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
    const auto imported = host.session().importAudioFileToSongTimeline(file, 0, host.sequencer(), 0, 0, "GAP");
    ASSERT_TRUE(imported.ok) << imported.message;
    // The asset reference is fetched before the reopening, since the helper needs it to look the
    // file up in the saved folder.
    sequencer::AudioAssetMetadata asset;
    ASSERT_TRUE(host.sequencer().sequencerArrangement().getAudioAssetMetadata(imported.audioAssetId, asset));
    ASSERT_NO_FATAL_FAILURE(reopenWhenLoadedFromDisk(asset.asset));

    // The clip id is asked for again after a possible reload instead of using the one from the
    // import. The track id from the import is still used, so this also relies on track ids
    // surviving a save and load.
    const auto clips = host.service().currentAudioClipIdsForTrack(imported.audioTrackId);
    ASSERT_EQ(clips.size(), 1u);
    const auto clip = json::object({ { "audioClipId", static_cast<juce::int64>(clips[0]) } });

    // The client waits for answers while the tools need the message thread, which is this one.
    // Running the client inside whileDispatching keeps messages moving; a plain blocking call here
    // would leave the analysis no thread to run on.
    const auto run = whileDispatching([&] {
        return nolk::test::runMcpSdkClientCalls(work, config.discoveryFile(),
                                               juce::var(juce::Array<juce::var> {
                                                   call("test_analyze_audio_clip_silence", clip),
                                                   call("test_remove_silence_job", clip) }));
    });
    ASSERT_EQ(run.exitCode, 0) << json::toOneLineText(run.report);
    // Results stand in the order of the calls: index 0 is the analysis, index 1 the answer of the
    // started job.
    const auto* results = run.report["results"].getArray();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 2);

    const auto analysis = (*results)[0]["structuredContent"];
    EXPECT_EQ(static_cast<int>(analysis["silenceCount"]), 1) << json::toOneLineText(analysis);
    EXPECT_EQ(static_cast<int>(analysis["audioSegmentCount"]), 2);
    // The gap is 2000 ms and 80 ms is kept at each end of it, so 2000 - 80 - 80 = 1840 ms can be
    // removed.
    EXPECT_NEAR(static_cast<double>(analysis["removableSilences"][0]["durationMs"]), 1840.0, 10.0);

    const auto jobId = (*results)[1]["structuredContent"]["jobId"].toString();
    ASSERT_TRUE(jobId.isNotEmpty()) << json::toOneLineText((*results)[1]);
    // The job's cuts are made on the message thread, so the loop has to be dispatched while
    // polling; sleeping here would keep the job from ever finishing. The two minutes only bound a
    // hang.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] { return host.service().asyncJobResult(jobId)["status"].toString() != "running"; }, std::chrono::minutes(2)));
    EXPECT_EQ(host.service().asyncJobResult(jobId)["status"].toString(), "succeeded");

    const auto parts = host.service().currentAudioClipIdsForTrack(imported.audioTrackId);
    ASSERT_EQ(parts.size(), 2u);
    // Each part still holds the 80 ms kept beside the cut. With a padding of 0 that rest is
    // measured in full, and it stays below the 250 ms minimum, so no silence is reported.
    for (const auto id : parts)
        EXPECT_EQ(static_cast<int>(host.service().analyzeAudioClipSilence(id, -45.0, 250.0, 0.0, false)["silenceCount"]), 0)
            << id;
}

TEST_P(McpAudioAnalysisSdkTest, ThePadAnalysisProposesCuesAtItsHits)
{
    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), work), "");

    // 2 s with short hits at 0, 500, 1000 and 1500 ms.
    nolk::test::GeneratedAudio audio;
    audio.numFrames = 2 * 44100;
    audio.bitsPerSample = 32;
    // 22050 frames are 500 ms, so the 88200 frames hold four hits of 2000 frames, about 45 ms
    // each, with zeros between them.
    audio.sample = [](int, std::int64_t frame) { return frame % 22050 < 2000 ? 0.7f : 0.0f; };
    const auto file = sources.file("hits.wav");
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
    // This import only yields a sample source; the audio reaches the pad through the separate
    // assignment below.
    auto imported = host.session().audioAssetImporter().import(
        file, project::ProjectAssetStore(host.session().getStagingRoot(), host.session().getCurrentProjectLocation()),
        {});
    ASSERT_TRUE(imported.succeeded) << imported.errorMessage;
    ASSERT_TRUE(host.session().assignAudioSampleToPad(host.service().requirePad(1, 1).id(), imported.sampleSource));
    ASSERT_NO_FATAL_FAILURE(reopenWhenLoadedFromDisk(imported.sampleSource.asset));
    // Shows that the pad still has its sample after a reload, so that a lost assignment fails here
    // and not as a puzzling tool error.
    ASSERT_NE(host.service().requirePad(1, 1).audioSampleSource(), nullptr);

    const auto run = whileDispatching([&] {
        return nolk::test::runMcpSdkClientCalls(
            work, config.discoveryFile(),
            juce::var(juce::Array<juce::var> { call("test_analyze_pad_waveform", json::object({})) }));
    });
    ASSERT_EQ(run.exitCode, 0) << json::toOneLineText(run.report);
    const auto result = run.report["results"][0]["structuredContent"];
    const auto cues = result["recommendedCuePositionsNormalized"];
    ASSERT_EQ(cues.size(), 4) << json::toOneLineText(result);
    // 221 frames out of 88200, about 0.0025 of the sample or 5 ms, is how far a cue may lie from
    // its hit.
    const double oneBlock = 221.0 / (2 * 44100.0);
    // Positions are fractions of the whole sample: the hit at 500 ms of 2000 ms is expected at
    // 0.25, the last one at 0.75.
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(static_cast<double>(cues[index]), index * 0.25, oneBlock) << index;
}

INSTANTIATE_TEST_SUITE_P(Projects, McpAudioAnalysisSdkTest,
                         ::testing::Values(ProjectOrigin::BuiltInTheSession, ProjectOrigin::LoadedFromDisk),
                         [](const ::testing::TestParamInfo<ProjectOrigin>& info) {
                             // GoogleTest needs these suffixes to be unique and free of spaces and
                             // punctuation, as they become part of the test names.
                             return info.param == ProjectOrigin::LoadedFromDisk ? "LoadedFromDisk"
                                                                                : "BuiltInTheSession";
                         });

} // namespace
} // namespace nolk::mcp::test
