#pragma once

// The real application playing one steady tone into a JACK probe of the test's own, on whatever
// JACK server this process's client library reaches: the application's own JACK dummy server, or
// a sound server's JACK service the test names through the probe's environment. What plays
// loops every two bars (2 s at 240 BPM): the song with its loop on, a sequence or a pattern. The
// probe can leave before the server goes and come back after it, and tells how soon it hears the
// tone again and at which pitch. The application's MCP server may be switched on.
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/SeedingSession.h"
#include "tests/support/JackProbeClient.h"

#include "domain/SequenceNumber.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

// What plays the tone, looping every two bars.
enum class LoopingSource
{
    song,
    sequence,
    pattern
};

inline const char* loopingSourceName(LoopingSource source)
{
    switch (source)
    {
        case LoopingSource::song: return "the song's loop";
        case LoopingSource::sequence: return "a sequence";
        case LoopingSource::pattern: return "a pattern";
    }
    return "";
}

inline void PrintTo(LoopingSource source, std::ostream* out)
{
    *out << loopingSourceName(source);
}

// At 240 BPM two bars of 4/4 last 2 s: 768 ticks.
inline constexpr double loopingToneTempoBpm = 240.0;
inline constexpr std::int64_t loopingToneLoopTicks = 768;
inline constexpr double loopingToneLoopSeconds = 2.0;

// Two seconds of one steady tone from the top, looping: the song as one clip of it with the loop
// on, or a two-bar pattern hitting pad A1 on every beat, played alone or as sequence 1. The pad
// holds a beat of the tone (0.25 s, whole periods of it at 220 Hz): each hit takes over where the
// last one ends, so that after a pause the tone is back at the next beat.
inline SeededSong buildLoopingTone(const juce::File& scratch, double toneHz, LoopingSource source)
{
    SeedingSession seed;
    EXPECT_TRUE(seed.session.setSequencerTempoBpm(seed.sequencer, loopingToneTempoBpm));
    const auto name = "tone-" + juce::String(static_cast<int>(toneHz)) + ".wav";
    if (source == LoopingSource::song)
    {
        const auto tone = seed.importTone(scratch, name, toneHz, loopingToneLoopSeconds);
        seed.engine->setSequencerSongLoopEnabled(true);
        EXPECT_EQ(seed.engine->getSequencerSongLoopLengthTicks(), loopingToneLoopTicks);
        return seed.song({ tone.wav });
    }
    constexpr int beatTicks = 96;
    const ApplicationUnderTest::SeededWav tone {
        "tone", { 48000.0, 2, static_cast<int>(loopingToneLoopSeconds * 48000.0 * beatTicks / loopingToneLoopTicks), 16,
                  GeneratedAudioFiles::sine(toneHz, 48000.0, 0.5f) }
    };
    auto& patterns = seed.patterns();
    const auto pattern = patterns.createPattern(0, "LOOP");
    EXPECT_EQ(patterns.getPatternLengthTicks(pattern), loopingToneLoopTicks);
    for (std::int64_t tick = 0; tick < loopingToneLoopTicks; tick += beatTicks)
        patterns.addEvent(pattern, 0, tick, sequencer::PadEventDefaults {});
    const auto sequence = seed.engine->getSequencerPlaybackSequenceNumber();
    EXPECT_TRUE(seed.engine->sequencerSequenceEngine().assignPatternToGroup(patterns, sequence, 0, pattern));
    EXPECT_TRUE(seed.engine->setSequencerPlaybackPatternId(pattern));
    seed.session.markSequencerStateDirty(seed.sequencer, false);
    auto model = seed.project(source == LoopingSource::pattern
                                  ? domain::PlaybackTarget::pattern()
                                  : domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(sequence)));
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(tone));
    return { std::move(model), { tone } };
}

class ApplicationPlayingIntoProbe
{
public:
    using Clock = std::chrono::steady_clock;

    // `probeEnvironment`: what this process's JACK library needs to reach the server ("NAME=value"),
    // set from the start of the playing on; the application's own JACK server is named anyway.
    explicit ApplicationPlayingIntoProbe(ApplicationUnderTest::Options options, double toneHzToUse,
                                         std::vector<std::string> probeEnvironment = {},
                                         LoopingSource sourceToPlay = LoopingSource::song)
        : app(std::move(options)), toneHz(toneHzToUse), probeEntries(std::move(probeEnvironment)), source(sourceToPlay)
    {
    }

    // Starts the application with its MCP server on.
    void switchMcpOn() { mcpOn = true; }

    // Plays until the tone has gone round its loop twice.
    ::testing::AssertionResult startPlaying()
    {
        using namespace std::chrono_literals;
        if (app.problem() != "")
            return ::testing::AssertionFailure() << app.problem();
        auto song = buildLoopingTone(app.home(), toneHz, source);
        if (!app.seedPackage(std::move(song.model), "LOOPING TONE", song.wavs).isDirectory())
            return ::testing::AssertionFailure() << "the package was not seeded";
        if (mcpOn && !seedApplicationSetting(app.home(), "mcpServerEnabled", "1"))
            return ::testing::AssertionFailure() << "the MCP server was not switched on";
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
                return loopTwice();
        }
        return ::testing::AssertionFailure() << "the song never sounded\n" << log();
    }

    // Until the probe has heard two loops of the tone more, by the server's clock: a change after
    // it meets a transport that has gone round the loop's end.
    ::testing::AssertionResult loopTwice()
    {
        const auto from = probe->mark();
        const double rate = app.jack() != nullptr ? app.jack()->rate() : JackTestServer::sampleRate;
        const auto samples = static_cast<std::int64_t>(2.0 * loopingToneLoopSeconds * rate);
        if (!probe->waitForFrames(from, samples))
            return ::testing::AssertionFailure() << "the server's clock stood still after "
                                                 << probe->mark().sample - from.sample << " of " << samples << " samples";
        return ::testing::AssertionSuccess();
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
        probe->waitForFrames(from, rate / 2);
        return probe->pitchSinceHz(from);
    }

private:
    ApplicationUnderTest app;
    double toneHz;
    std::vector<std::string> probeEntries;
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> probeVariables;
    std::unique_ptr<JackProbeClient> probe;
    LoopingSource source;
    bool mcpOn = false;
};

} // namespace nolk::test
