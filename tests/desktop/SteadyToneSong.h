#pragma once

// A song for the tests that listen to the application through a sound server: ten minutes of one
// steady tone from the top, as twenty-four 25 s clips of it back to back on the song timeline.
#include "tests/desktop/SeedingSession.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nolk::test
{

struct SteadyToneSong
{
    nolk::domain::ProjectModel model;
    std::vector<ApplicationUnderTest::SeededWav> wavs;
};

inline SteadyToneSong buildSteadyToneSong(const juce::File& scratch, double toneHz)
{
    SeedingSession seed;
    constexpr int clipSeconds = 25;
    constexpr int ticksPerSecond = 192; // 120 BPM at 96 ticks a beat
    const GeneratedAudio tone { 48000.0, 2, 48000 * clipSeconds, 16, GeneratedAudioFiles::sine(toneHz, 48000.0, 0.5f) };
    const auto file = scratch.getChildFile("tone-" + juce::String(static_cast<int>(toneHz)) + ".wav");
    EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, tone));
    std::vector<ApplicationUnderTest::SeededWav> wavs;
    std::set<std::string> seeded;
    std::uint64_t laneId = 0;
    for (int clip = 0; clip < 24; ++clip)
    {
        const auto imported = seed.session.importAudioFileToSongTimeline(file, clip * clipSeconds * ticksPerSecond,
                                                                         seed.sequencer, laneId, 0, "TONE");
        EXPECT_TRUE(imported.ok) << imported.message;
        laneId = imported.audioLaneId;
        auto wav = seed.seededWav(imported.audioAssetId, tone);
        if (seeded.insert(wav.assetId).second)
            wavs.push_back(std::move(wav));
    }
    seed.session.markSequencerStateDirty(seed.sequencer, false);
    return { seed.project(nolk::domain::PlaybackTarget::song()), std::move(wavs) };
}

} // namespace nolk::test
