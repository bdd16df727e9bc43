// The real application on a private display with JACK's dummy device, on a song of a 2 s 440 Hz
// clip at bar 1 and a 30 s 220 Hz clip from bar 3. While the song plays the 220 Hz clip, the
// JACK server is killed and started again under the same name: the application opens its
// device on the new server by itself and the song goes on with the 220 Hz clip, where it stood,
// rather than from the top (which would play 440 Hz first) or not at all.
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/JackProbeClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <tuple>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

// Two seconds of 440 Hz from tick 0, then thirty of 220 Hz from bar 3, on one track.
SeededSong buildSong(const juce::File& scratch)
{
    SeedingSession seed;
    const auto first = seed.importTone(scratch, "tone-440.wav", 440.0, 2.0, 0);
    const auto second = seed.importTone(scratch, "tone-220.wav", 220.0, 30.0, 768, first.imported.audioLaneId);
    return seed.song({ first.wav, second.wav });
}

// The pitch the probe hears over the next quarter of a second of steady sound; 0 when it hears
// nothing steady within the wait. A window that takes in a silence (the end of the 440 Hz clip,
// a gap of a reopened device) reads lower than the tone (half of 440 Hz is the other clip's
// pitch), so it is measured again.
double heardPitch(JackProbeClient& probe)
{
    constexpr std::int64_t silenceInATone = 32;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        probe.resetPeak();
        if (!waitUntil([&] { return probe.peak() > 0.05f; }, 60s))
            return 0.0;
        // The probe takes the reset at its next block.
        probe.resetSilence();
        const int blocks = probe.blocksHeard();
        if (!waitUntil([&] { return probe.blocksHeard() > blocks + 1; }, 30s))
            return 0.0;
        const auto from = probe.zeroCrossings();
        if (!waitUntil([&] { return probe.zeroCrossings().samples - from.samples >= 12000; }, 30s))
            return 0.0;
        const auto pitch = probe.crossingFrequencyHz(from, probe.zeroCrossings());
        if (pitch > 0.0 && probe.longestSilenceFrames() < silenceInATone)
            return pitch;
    }
    return 0.0;
}

// Quarter seconds of what the probe hears until one is the 220 Hz clip (at most 20 of them,
// and none after a minute without sound).
std::vector<double> pitchesUntilSecondClip(JackProbeClient& probe)
{
    std::vector<double> pitches;
    while (pitches.size() < 20 && (pitches.empty() || std::abs(pitches.back() - 220.0) >= 25.0))
    {
        pitches.push_back(heardPitch(probe));
        if (pitches.back() == 0.0) // a minute without sound: it does not play
            break;
    }
    return pitches;
}

std::string describe(const std::vector<double>& pitches)
{
    std::string text;
    for (const auto pitch : pitches)
        text += std::to_string(static_cast<int>(pitch)) + " Hz ";
    return text;
}

// The application notices the server's return by itself (its JACK device type asks every quarter
// second) and reopens at once, without waiting for the watchdog's next pass. A probe opened as soon
// as the server is back hears the song again within 3 s, going on from where it stood.
TEST(ApplicationDeviceRecoveryEndToEndTest, AfterTheSoundServerIsKilledAndBackTheSongPlaysOnFromWhereItStood)
{
    ApplicationUnderTest app({ "1280x720x24", true, 256 });
    ASSERT_EQ(app.problem(), "");
    auto song = buildSong(app.home());
    ASSERT_TRUE(app.seedPackage(std::move(song.model), "RECOVERY", song.wavs).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";

    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    auto probe = std::make_unique<JackProbeClient>();
    ASSERT_TRUE(probe->isOpen()) << probe->problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, *probe));

    // Space plays the song; the 440 Hz bar comes first, then (from bar 3, 4 s in) 220 Hz.
    bool reachedSecondClip = false;
    for (int attempt = 0; attempt < 3 && !reachedSecondClip; ++attempt)
    {
        ASSERT_TRUE(app.pressInMainWindow("space"));
        // Twice in a row: a window over the 440 Hz clip's end and the quiet tail after it can
        // read as 220 Hz, and a kill there resumes in the gap, silent until bar 3.
        const auto inSecondClip = [&] { return std::abs(heardPitch(*probe) - 220.0) < 25.0; };
        reachedSecondClip = waitUntil([&] { return inSecondClip() && inSecondClip(); }, 60s);
    }
    ASSERT_TRUE(reachedSecondClip) << "the song never reached its 220 Hz clip";
    app.screenshot("device-recovery-playing.png");

    // The probe leaves first: the server's death is then the application's alone to survive.
    probe.reset();
    ASSERT_TRUE(jack->kill()) << "jackd did not end";
    ASSERT_TRUE(jack->restart()) << jack->problem();

    const auto restarted = std::chrono::steady_clock::now();

    // The application's own client comes back on the new server without any help, and plays.
    probe = std::make_unique<JackProbeClient>();
    ASSERT_TRUE(probe->isOpen()) << probe->problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, *probe)) << app.audioDeviceLogLines().joinIntoString("\n");
    const bool heard = waitUntil([&] { return probe->peak() > 0.05f; }, 30s);
    const auto heardAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - restarted);
    // The figure counts the probe's own start and connection too (its own client, no tool process).
    std::cout << "[ device recovery ] sound again " << heardAfter.count() << " ms after the server was back\n";
    ASSERT_TRUE(heard) << "silent after the server was back\n" << app.audioDeviceLogLines().joinIntoString("\n");
    EXPECT_LT(heardAfter, 3000ms) << "sound came back late\n" << app.audioDeviceLogLines().joinIntoString("\n");

    const auto pitches = pitchesUntilSecondClip(*probe);
    app.screenshot("device-recovery-resumed.png");
    ASSERT_FALSE(pitches.empty());
    EXPECT_NEAR(pitches.back(), 220.0, 25.0) << "the song did not go on with its second clip: " << describe(pitches)
                                             << "\n" << app.audioDeviceLogLines().joinIntoString("\n");
    for (const auto pitch : pitches)
        EXPECT_LT(pitch, 330.0) << "the 440 Hz clip of the top played again: " << describe(pitches);
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
