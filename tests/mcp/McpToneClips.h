#pragma once

#include "tests/support/GeneratedAudioFiles.h"

#include <cstdint>
#include <functional>

namespace nolk::mcp::test
{

// The rate of the tone clips the silence and transient analyses are tried on.
inline constexpr double toneRate = 44100.0;

// Frames in `seconds` at that rate.
inline std::int64_t toneFrames(double seconds)
{
    return static_cast<std::int64_t>(seconds * toneRate);
}

// A 440 Hz tone wherever `isTone` says so, exact zeros elsewhere.
inline nolk::test::GeneratedAudio toneWhere(std::int64_t frames, std::function<bool(std::int64_t)> isTone,
                                            float amplitude = 0.5f)
{
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = toneRate;
    audio.numFrames = frames;
    audio.bitsPerSample = 32;
    const auto sine = nolk::test::GeneratedAudioFiles::sine(440.0, toneRate, amplitude);
    audio.sample = [isTone, sine](int channel, std::int64_t frame) {
        return isTone(frame) ? sine(channel, frame) : 0.0f;
    };
    return audio;
}

} // namespace nolk::mcp::test
