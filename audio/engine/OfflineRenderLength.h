#pragma once

#include <cstdint>

namespace nolk::audio
{

// How long a range of the timeline lasts in an offline render.
struct OfflineRenderLength
{
    static constexpr double fallbackTempoBpm = 120.0;
    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr double ticksPerQuarterNote = 96.0;

    // (end - start) ticks as frames: ticks x rate x 60 / (tempo x 96), rounded to the nearest
    // frame and at least 1. A tempo or rate that is not a positive number counts as 120 BPM or
    // 44100 Hz. A double, so that a range of any length can be held against a limit before it
    // becomes a frame count.
    static double rangeFrames(std::int64_t startTick, std::int64_t endTick, double tempoBpm, double sampleRate) noexcept;

    // Whole seconds of the rate as frames, truncated.
    static std::int64_t secondsFrames(double seconds, double sampleRate) noexcept;
};

} // namespace nolk::audio
