#pragma once

// The real application playing a song of one steady tone into a JACK probe of the test's own, on
// whatever JACK server this process's client library reaches: the application's own JACK dummy
// server, or a sound server's JACK service the test names through the probe's environment. The
// probe can leave before the server goes and come back after it, and tells how soon it hears the
// song again and at which pitch.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/JackProbeClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// Ten minutes of one steady tone from the top, as twenty-four 25 s clips of it back to back.
inline SeededSong buildSteadyToneSong(const juce::File& scratch, double toneHz)
{
    SeedingSession seed;
    constexpr int clipSeconds = 25;
    constexpr int ticksPerSecond = 192; // 120 BPM at 96 ticks a beat
    const auto tone = seed.importTone(scratch, "tone-" + juce::String(static_cast<int>(toneHz)) + ".wav", toneHz,
                                      clipSeconds);
    for (int clip = 1; clip < 24; ++clip)
        seed.repeatClip(tone.imported, clip * clipSeconds * ticksPerSecond);
    return seed.song({ tone.wav });
}

class ApplicationPlayingIntoProbe
{
public:
    using Clock = std::chrono::steady_clock;

    // `probeEnvironment`: what this process's JACK library needs to reach the server ("NAME=value"),
    // set from the start of the playing on; the application's own JACK server is named anyway.
    explicit ApplicationPlayingIntoProbe(ApplicationUnderTest::Options options, double toneHzToUse,
                                         std::vector<std::string> probeEnvironment = {})
        : app(std::move(options)), toneHz(toneHzToUse), probeEntries(std::move(probeEnvironment))
    {
    }

    ::testing::AssertionResult startPlaying()
    {
        using namespace std::chrono_literals;
        if (app.problem() != "")
            return ::testing::AssertionFailure() << app.problem();
        auto song = buildSteadyToneSong(app.home(), toneHz);
        if (!app.seedPackage(std::move(song.model), "STEADY TONE", song.wavs).isDirectory())
            return ::testing::AssertionFailure() << "the package was not seeded";
        if (!app.start())
            return ::testing::AssertionFailure() << "the main window or its header never showed";
        if (!app.loadRecent(0))
            return ::testing::AssertionFailure() << "File > Load Recent did not open the package";
        if (app.jack() != nullptr)
            probeEntries.push_back(app.jack()->environmentEntry());
        for (const auto& entry : probeEntries)
        {
            const auto equals = entry.find('=');
            probeVariables.push_back(
                std::make_unique<ScopedEnvironmentVariable>(entry.substr(0, equals).c_str(), entry.substr(equals + 1)));
        }
        if (const auto connected = listen(); !connected)
            return connected;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (!app.pressInMainWindow("space"))
                return ::testing::AssertionFailure() << "space did not reach the window";
            if (waitUntil([&] { return probe->peak() > 0.05f; }, 30s))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the song never sounded\n" << log();
    }

    JackProbeClient& heard() { return *probe; }
    ApplicationUnderTest& application() { return app; }
    // The log's audio lines and the JACK synchronisation files the application maps (a client
    // waiting on one of an earlier server or client never plays).
    juce::String log() const
    {
        juce::StringArray mapped;
        mapped.addLines(juce::File("/proc/" + juce::String(app.pid()) + "/maps").loadFileAsString());
        juce::StringArray synchronisation;
        for (const auto& line : mapped)
            if (line.contains("jack_sem"))
                synchronisation.add(line.fromFirstOccurrenceOf("/dev/shm/", true, false));
        return app.audioDeviceLogLines().joinIntoString("\n") + "\nmapped:\n" + synchronisation.joinIntoString("\n");
    }

    // The probe leaves before the server goes: its death is then the application's alone.
    void stopListening() { probe.reset(); }

    // A fresh probe on the server, fed by the application's two outputs as soon as they exist.
    ::testing::AssertionResult listen()
    {
        using namespace std::chrono_literals;
        probe = std::make_unique<JackProbeClient>();
        if (!probe->isOpen())
            return ::testing::AssertionFailure() << probe->problem();
        for (int channel = 0; channel < 2; ++channel)
        {
            const juce::String output = "Nolk Studio:out_" + juce::String(channel + 1);
            if (!waitUntil([&] { return probe->connectFrom(output, channel); }, 60s))
                return ::testing::AssertionFailure() << output << " never appeared\n" << log();
        }
        return ::testing::AssertionSuccess();
    }

    // How long after `serverBack` the probe, connected anew, heard the song; none within a minute.
    std::optional<std::chrono::milliseconds> soundAgainSince(Clock::time_point serverBack)
    {
        using namespace std::chrono_literals;
        if (!listen())
            return std::nullopt;
        if (!waitUntil([&] { return probe->peak() > 0.05f; }, 60s))
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - serverBack);
    }

    // The pitch over the next half second of sound at the server's `rate`, read from the tone's
    // half periods, so a block a late cycle lost or repeated does not move it.
    double pitch(int rate)
    {
        using namespace std::chrono_literals;
        const auto from = probe->mark();
        waitUntil([&] { return probe->mark().sample - from.sample >= rate / 2; }, 60s);
        return probe->pitchSinceHz(from);
    }

private:
    ApplicationUnderTest app;
    double toneHz;
    std::vector<std::string> probeEntries;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> probeVariables;
    std::unique_ptr<JackProbeClient> probe;
};

} // namespace nolk::test
