// The real application on a private display with a JACK dummy server at 64 frames, playing a
// song of back-to-back 220 Hz clips, while the server does what a user's server does: it is
// stopped cleanly and started again after 3 or 5 s, killed and started again, started again at
// another rate, and its period goes to 1024 frames and back to 64 while the song plays. The
// application never crashes, plays into the server's outputs again within 3 s of the server
// being back (measured at a probe of the test's own), at the right pitch at the new rate, and a
// period change costs no block of silence. A stress variant (run by scripts/jack-server-stress.sh,
// not by the test suite) repeats kill-and-restart and period changes and reports each figure.
#include "tests/desktop/ApplicationPlayingIntoProbe.h"
#include "tests/desktop/SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Clock = ApplicationPlayingIntoProbe::Clock;

constexpr double songToneHz = 220.0;
// How soon the song must be heard again once the server answers.
constexpr auto soundBackLimit = 3000ms;
// A block the application answered with silence shows at the probe as a run of silent frames at
// least a period long; the tone never rests on zero for more than a frame.
constexpr std::int64_t silentBlockRunFrames = 32;

// The application on its JACK dummy server at 64 frames, playing the song into a probe.
class PlayingApplication : public ApplicationPlayingIntoProbe
{
public:
    explicit PlayingApplication(const char* screen = "1280x720x24")
        : ApplicationPlayingIntoProbe({ screen, true, 64 }, songToneHz)
    {
    }

    JackTestServer& jack() { return *application().jack(); }
    double pitch() { return ApplicationPlayingIntoProbe::pitch(jack().rate()); }
};

// The server goes by `end` and comes back after `down`; the time until the song is heard again.
std::optional<std::chrono::milliseconds> serverGoesAndComesBack(PlayingApplication& playing, bool kill,
                                                                std::chrono::milliseconds down, int rate)
{
    playing.stopListening();
    auto& jack = playing.jack();
    if (!(kill ? jack.kill() : jack.stop()))
        return std::nullopt;
    // The server's absence is what is tested: the application runs without it for that long.
    std::this_thread::sleep_for(down);
    if (!jack.restartAt(rate))
        return std::nullopt;
    return playing.soundAgainSince(Clock::now());
}

void expectSoundBack(const std::optional<std::chrono::milliseconds>& after, const std::string& what,
                     const PlayingApplication& playing)
{
    ASSERT_TRUE(after.has_value()) << what << ": silent a minute after the server was back\n" << playing.log();
    std::cout << "[ server changes ] " << what << ": sound again " << after->count() << " ms after the server was back\n";
    EXPECT_LT(*after, soundBackLimit) << what << "\n" << playing.log();
}

TEST(ApplicationJackServerChangesEndToEndTest, AServerStoppedForThreeOrFiveSecondsIsPlayedIntoAgainWithinThreeSeconds)
{
    PlayingApplication playing;
    ASSERT_TRUE(playing.startPlaying());
    for (const auto down : { 3000ms, 5000ms })
    {
        const auto after = serverGoesAndComesBack(playing, false, down, JackTestServer::sampleRate);
        expectSoundBack(after, "stopped for " + std::to_string(down.count()) + " ms", playing);
        EXPECT_NEAR(playing.pitch(), songToneHz, 5.0);
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

// Killed and back at the same rate, then killed and back at 44.1 kHz: the song plays at its own
// pitch at the new rate, and the AUDIO page, open meanwhile, says the new rate.
TEST(ApplicationJackServerChangesEndToEndTest, AKilledServerAndOneBackAtAnotherRateArePlayedIntoAgainWithinThreeSeconds)
{
    PlayingApplication playing("1280x900x24");
    ASSERT_TRUE(playing.startPlaying());
    expectSoundBack(serverGoesAndComesBack(playing, true, 0ms, JackTestServer::sampleRate), "killed", playing);

    auto& app = playing.application();
    const SettingsDialogOnScreen dialog(app.content());
    const auto statusLines = juce::Rectangle<int>(dialog.pageArea.getX(), dialog.pageArea.getY() + 474,
                                                  dialog.pageArea.getWidth(), 24);
    ASSERT_TRUE(app.click(dialog.gear));
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(dialog.panel.getX() + 40, dialog.panel.getBottom() - 4).getARGB()
                                       == settingsPanelFill; },
                          60s));
    ASSERT_TRUE(app.clickAndWaitForChange(dialog.tab(1).getCentre(), dialog.pageArea));
    app.settledCapture(dialog.pageArea);
    const auto before = app.screenshot("server-changes-audio-page-48000.png");

    expectSoundBack(serverGoesAndComesBack(playing, true, 0ms, 44100), "killed, back at 44100 Hz", playing);
    EXPECT_NEAR(playing.pitch(), songToneHz, 5.0) << "the song does not play at its pitch at the new rate";
    EXPECT_TRUE(waitUntil([&] { return app.audioDeviceLogLines().joinIntoString("\n").contains("sampleRate=44100"); }, 30s))
        << playing.log();
    EXPECT_TRUE(waitUntil([&] { return changedPixels(before, app.capture(), statusLines) > 20; }, 30s))
        << "the AUDIO page's status line did not change";
    app.screenshot("server-changes-audio-page-44100.png");
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

TEST(ApplicationJackServerChangesEndToEndTest, PeriodChangesWhileTheSongPlaysAreFollowedWithoutASilentBlock)
{
    PlayingApplication playing;
    ASSERT_TRUE(playing.startPlaying());
    auto& probe = playing.heard();
    for (const int period : { 1024, 64 })
    {
        const auto from = probe.mark();
        ASSERT_TRUE(playing.jack().changePeriod(period)) << "jack_bufsize " << period;
        // Two seconds of the song at the new period. A silence the server's xruns or the probe's
        // late cycles account for is the machine's.
        ASSERT_TRUE(waitUntil([&] { return probe.mark().sample - from.sample >= 2 * 48000; }, 60s));
        const auto heard = probe.heardSince(from);
        EXPECT_NEAR(pitchHz(heard, 48000), songToneHz, 5.0) << "at " << period;
        const auto silence = judgeSilences(heard, silentBlockRunFrames - 1, 48000);
        EXPECT_LT(silence.longestUnexplainedFrames, silentBlockRunFrames)
            << "a silent block after the change to " << period << "\n" << silence.account << playing.log();
        EXPECT_TRUE(waitUntil([&] { return playing.log().contains("blockSize=" + juce::String(period) + " "); }, 30s))
            << "the application did not take the period " << period << "\n" << playing.log();
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

int stressCycles()
{
    const char* cycles = std::getenv("NOLK_JACK_STRESS_CYCLES");
    return cycles != nullptr ? std::max(1, std::atoi(cycles)) : 50;
}

// Not part of the suite: scripts/jack-server-stress.sh runs it.
TEST(ApplicationJackServerChangesEndToEndTest, DISABLED_StressKillsAndRestartsAndPeriodChanges)
{
    PlayingApplication playing;
    ASSERT_TRUE(playing.startPlaying());
    const int cycles = stressCycles();

    std::vector<std::chrono::milliseconds> restarts;
    int restartsInTime = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const auto after = serverGoesAndComesBack(playing, true, 0ms, JackTestServer::sampleRate);
        ASSERT_TRUE(after.has_value()) << "cycle " << cycle << ": silent a minute after the server was back\n"
                                       << playing.log();
        restarts.push_back(*after);
        restartsInTime += *after < soundBackLimit ? 1 : 0;
        std::cout << "[ stress ] kill and restart " << (cycle + 1) << ": " << after->count() << " ms\n";
    }

    int periodChangesWithoutSilence = 0;
    auto& probe = playing.heard();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const int period = cycle % 2 == 0 ? 1024 : 64;
        probe.resetSilence();
        ASSERT_TRUE(playing.jack().changePeriod(period));
        const auto from = probe.zeroCrossings();
        ASSERT_TRUE(waitUntil([&] { return probe.zeroCrossings().samples - from.samples >= 48000; }, 60s));
        const auto silence = probe.longestSilenceFrames();
        periodChangesWithoutSilence += silence < silentBlockRunFrames ? 1 : 0;
        std::cout << "[ stress ] period " << period << ": longest silence " << silence << " frames\n";
    }

    std::sort(restarts.begin(), restarts.end());
    std::cout << "[ stress ] kill and restart: " << restartsInTime << " of " << cycles
              << " with sound again within 3 s; median " << restarts[restarts.size() / 2].count() << " ms, longest "
              << restarts.back().count() << " ms\n"
              << "[ stress ] period changes: " << periodChangesWithoutSilence << " of " << cycles
              << " without a silent block\n";
    EXPECT_EQ(restartsInTime, cycles);
    EXPECT_EQ(periodChangesWithoutSilence, cycles);
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

} // namespace
