// An agent places a pattern on the song through the SDK's own client, on the headless host
// whose undo hooks are the controller's project-snapshot gesture: the song then sounds the
// pattern's pad, the placement is one undo step, and a failed call leaves everything as it was.
#include "McpControllerUndoHooks.h"
#include "McpHostFixture.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpToolArguments.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/TemporaryFolder.h"

#include <algorithm>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
// Places a pattern through the SDK's client and follows it from the reply to the sound and back
// through undo. The fixture registers two tools that pass their arguments to the host's service,
// and joins the controller's undo hooks to its callbacks. The test first prepares the engine
// directly, with a pad sample and a pattern holding one event, so that the placement is the only
// step in the history. Then it calls the tools, renders the song offline, makes a call that must
// fail, and finally undoes the placement.
juce::var objectSchema()
{
    return json::object({ { "type", "object" }, { "properties", json::object({}) } });
}

class McpSongBlocksSdkTest : public McpHostFixture
{
protected:
    McpSongBlocksSdkTest()
        : McpHostFixture(
              [this](ToolRegistry& registry) {
                  registry.push_back({ "test_add_song_pattern_block", "Add pattern clips", "Places a pattern.",
                                       objectSchema(), false, [this](const juce::var& arguments) {
                                           return host.service().addSongPatternBlockFromArgs(arguments);
                                       } });
                  registry.push_back({ "test_get_pattern", "Get pattern", "One pattern.", objectSchema(), true,
                                       [this](const juce::var& arguments) {
                                           // Ids from 1 up to the largest signed 64-bit value are
                                           // accepted.
                                           return host.service().patternResult(static_cast<long long>(
                                               requireInt(arguments, "patternId", 1, 0x7fffffffffffffffLL)));
                                       } });
              },
              [this](desktop::DesktopMcpService::Callbacks& callbacks) {
                  McpControllerUndoHooks::install(callbacks, hooks);
              })
    {
        // The hooks need the host's session and sequencer, so they can only be made here, after
        // the base class has built the host. Until then the member that the callbacks were given
        // is empty.
        hooks = std::make_unique<McpControllerUndoHooks>(host.session(), host.sequencer());
    }

    audio::PadAuditionEngine& engine() { return host.audioEngine(); }
    int padClipCount() { return engine().getSequencerArrangement().getPadClipCount(); }

    // Pad 1 of group A holds a constant 0.5 for 0.1 s.
    void loadPadSample()
    {
        const auto file = files.file("hit.wav");
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = sampleRate;
        audio.numChannels = 2;
        audio.numFrames = 4800;
        audio.bitsPerSample = 32;
        audio.sample = nolk::test::GeneratedAudioFiles::constant(0.5f);
        // The file has to exist before the request that names it is published, and the length and
        // rate in the request are those it was written with.
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        audio::PadAuditionRequest request;
        request.padTrackId = domain::PadTrackId("pad-track-1-1");
        request.sampleFile = file;
        request.sampleMetadata.lengthInSamples = audio.numFrames;
        request.sampleMetadata.sampleRate = sampleRate;
        ASSERT_TRUE(engine().publishSequencerPad(0, request));
    }

    // The sample file, its metadata and the fake device share this rate, so the 4800 frames of the
    // hit fill exactly ten blocks of 480.
    static constexpr double sampleRate = 48000.0;
    std::unique_ptr<McpControllerUndoHooks> hooks;
    nolk::test::TemporaryFolder files;
};

TEST_F(McpSongBlocksSdkTest, APlacedPatternSoundsUndoesAsOneStepAndAFailedCallChangesNothing)
{
    nolk::test::FakeAudioIODevice device({ sampleRate, 480, 2, 0 });
    nolk::test::OfflineAudioDriver driver(engine(), device, { 2, 0, 480 });
    driver.start();
    // The snapshot is a temporary that lives only until the end of this statement.
    engine().publishMixerRoutingSnapshot(*std::make_unique<audio::MixerRoutingSnapshot>(), true);
    loadPadSample();
    const auto patternId = engine().sequencerPatternEngine().createPattern(0, "Beat");
    // An id of 0 means that no event was added, and without one the song would have nothing to
    // play.
    ASSERT_NE(engine().sequencerPatternEngine().addEvent(patternId, 0, 0, {}), 0u);
    const auto id = static_cast<juce::int64>(patternId);

    ASSERT_EQ(nolk::test::prepareMcpSdkClient(juce::File(NOLK_MCP_SDK_CLIENT_SOURCE), sdkClientWork), "");
    const auto results = callWithSdkClient(
        { sdkToolCall("test_add_song_pattern_block",
                      json::object({ { "patternId", id }, { "repeatCount", 2 }, { "timelineStartTick", 0 } })),
          sdkToolCall("test_get_pattern", json::object({ { "patternId", id } })) });
    ASSERT_EQ(results.size(), 2);

    // The answer names the clip at tick 0 of the two repeats.
    const auto& placed = results[0]["structuredContent"];
    ASSERT_FALSE(static_cast<bool>(results[0]["isError"])) << json::toOneLineText(placed);
    // The id travels as a signed JSON number and is turned back into the unsigned id that the
    // arrangement uses.
    const auto* firstClip = engine().getSequencerArrangement().findPadClip(
        static_cast<std::uint64_t>(static_cast<juce::int64>(placed["firstCreatedPadClipId"])));
    ASSERT_NE(firstClip, nullptr);
    EXPECT_EQ(firstClip->timelineStartTick, 0);
    // One pad has events and the pattern is repeated twice, which gives two clips.
    EXPECT_EQ(placed["padClips"].size(), 2);
    EXPECT_EQ(json::toOneLineText(results[1]["structuredContent"]["pads"][0]["activeSteps"]), "[0]");

    // The song plays the pad from the first tick of the first bar.
    engine().playSequencerTransportFromTick(0);
    float loudest = 0.0f;
    // At most 20 blocks are rendered, 9600 frames or 0.2 s, and the loop ends as soon as the hit
    // is heard. The limit of 0.25 is half the sample's level, which leaves room for gain lost on
    // the way through the mixer.
    for (int block = 0; block < 20 && loudest < 0.25f; ++block)
    {
        driver.renderBlock(480);
        loudest = std::max(loudest, driver.output().getMagnitude(0, 0, 480));
    }
    EXPECT_GE(loudest, 0.25f);
    engine().stopSequencerTransport();
    driver.renderBlock(480);
    driver.stop();

    // A failed call adds no step and leaves the clips.
    const auto failed = callWithSdkClient({ sdkToolCall(
        "test_add_song_pattern_block", json::object({ { "patternId", id }, { "timelineStartTick", -1 } })) });
    // The start tick of -1 is just below the range, so the call is refused with the limits in its
    // message.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(static_cast<bool>(failed[0]["isError"]));
    EXPECT_EQ(failed[0]["structuredContent"]["error"].toString(),
              "timelineStartTick must be between 0 and 2147483647");
    // Two clips were placed but one step is listed, and the refused call added none.
    EXPECT_EQ(hooks->undoService.visibleUndoNames(), std::vector<juce::String> { "Add PATTERN clips to timeline" });
    EXPECT_EQ(padClipCount(), 2);

    // One undo removes the clips of both repeats.
    ASSERT_TRUE(hooks->undoService.undo());
    EXPECT_EQ(padClipCount(), 0);
    EXPECT_TRUE(hooks->undoService.visibleUndoNames().empty());
}

} // namespace
} // namespace nolk::mcp::test
