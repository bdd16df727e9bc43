// The real application on a private display playing through PipeWire's JACK service, as on a
// current Linux desktop: a PipeWire daemon of the test's own with a null sink, the application's
// and the probe's JACK client library PipeWire's own. The daemon is killed and started again
// while the song plays, each time once the song has gone round its loop twice: the application
// plays into the sink again within 3 s of the daemon being back, at the song's pitch. And the
// graph's period changes while it plays, as PipeWire makes it when another program asks for
// another latency: the application follows it at the song's pitch, with no silence longer than
// one period at the change.
#include "tests/desktop/ApplicationPlayingIntoProbe.h"
#include "tests/desktop/pipewire/PipeWireTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <utility>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Clock = ApplicationPlayingIntoProbe::Clock;

constexpr double songToneHz = 220.0;
constexpr auto soundBackLimit = 3000ms;

ApplicationUnderTest::Options throughPipeWire(const PipeWireTestServer& server)
{
    ApplicationUnderTest::Options options;
    options.environment = server.environment();
    return options;
}

class ApplicationPipeWireJackEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto missing = PipeWireTestServer::unavailableBecause(); !missing.empty())
            GTEST_SKIP() << missing;
        ASSERT_TRUE(server.isRunning()) << server.problem();
    }

    PipeWireTestServer server;
};

TEST_F(ApplicationPipeWireJackEndToEndTest, AKilledDaemonIsPlayedIntoAgainWithinThreeSeconds)
{
    ApplicationPlayingIntoProbe playing(throughPipeWire(server), songToneHz, server.environment());
    ASSERT_TRUE(playing.startPlaying());
    EXPECT_TRUE(playing.log().contains("Test Sink")) << "the application does not play into the sink\n" << playing.log();

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE("restart " + std::to_string(cycle + 1));
        if (cycle > 0)
            ASSERT_TRUE(playing.loopTwice()) << "the song's loop twice before the next kill";
        playing.stopListening();
        ASSERT_TRUE(server.kill());
        ASSERT_TRUE(server.restart()) << server.problem();
        const auto after = playing.soundAgainSince(Clock::now());
        ASSERT_TRUE(after.has_value()) << "silent a minute after the daemon was back\n" << playing.log();
        std::cout << "[ pipewire ] killed: sound again " << after->count() << " ms after the daemon was back\n";
        EXPECT_LT(*after, soundBackLimit) << playing.log();
        EXPECT_NEAR(playing.pitch(PipeWireTestServer::sampleRate), songToneHz, 5.0);
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

TEST_F(ApplicationPipeWireJackEndToEndTest, QuantumChangesWhileTheSongPlaysAreFollowedAtTheSongsPitch)
{
    ApplicationPlayingIntoProbe playing(throughPipeWire(server), songToneHz, server.environment());
    ASSERT_TRUE(playing.startPlaying());
    auto& probe = playing.heard();
    // PipeWire's JACK library (0.3.65) skips a client's cycles at a new quantum until its own
    // thread has run the client's buffer-size callback, and reports none of it (no xrun, no late
    // cycle): the probe then hears up to one period of the new quantum silent while the
    // application's own output has no silent frame. So one such period is allowed, and the test
    // runs alone (RUN_SERIAL), where that thread is not kept waiting for longer. A silence the
    // server's late cycles account for is the machine's; a device that stopped or fell behind
    // still exceeds the bound by far. The frame-exact check is the JACK dummy server's test.
    // To a longer period, to a shorter one, and back to the graph's own (256).
    for (const auto& [forced, expected] : { std::pair { 1024, 1024 }, std::pair { 64, 64 }, std::pair { 0, 256 } })
    {
        const int period = expected;
        SCOPED_TRACE("forced quantum " + std::to_string(forced));
        const auto from = probe.mark();
        ASSERT_TRUE(server.forceQuantum(forced));
        // Two seconds of the song at the new period.
        ASSERT_TRUE(probe.waitForFrames(from, 2 * PipeWireTestServer::sampleRate)) << "the server's clock stood still";
        const auto heard = probe.heardSince(from);
        const auto silence = judgeSilences(heard, period, PipeWireTestServer::sampleRate);
        std::cout << "[ pipewire ] quantum " << forced << ": " << silence.lateCycles << " late cycles, longest silence "
                  << silence.longestFrames << " frames\n";
        EXPECT_NEAR(pitchHz(heard, PipeWireTestServer::sampleRate), songToneHz, 5.0)
            << heard.halfPeriods.size() << " half periods heard";
        EXPECT_LE(silence.longestUnexplainedFrames, period) << "silent at the change\n" << silence.account << playing.log();
        EXPECT_TRUE(waitUntil([&] { return playing.log().contains("blockSize=" + juce::String(period) + " "); }, 30s))
            << "the application did not take the period " << period << "\n" << playing.log();
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

} // namespace
