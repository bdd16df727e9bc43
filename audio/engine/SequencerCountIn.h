#pragma once

#include "audio/engine/MetronomeClickVoices.h"
#include "audio/engine/SequencerMetronomeSettings.h"

#include <cstdint>

namespace nolk::audio
{

// The audio thread's count-in: it holds the transport for a number of quarter-note beats at
// the current tempo, clicks each beat (accenting the first beat of every bar) and then says
// from which tick the transport plays. Audio thread only.
class SequencerCountIn
{
public:
    static constexpr int minimumBeats = 1;
    static constexpr int maximumBeats = 64;
    static constexpr std::int64_t ticksPerBeat = 96;

    // What one block of the count-in found.
    struct BlockResult
    {
        bool ended { false };            // the count-in is over: play from playFromTick now
        std::int64_t playFromTick { 0 };
        std::int64_t remainingTicks { 0 }; // ticks left after this block, 0 once ended
    };

    // What clicks a block may queue.
    struct ClickContext
    {
        bool clicksEnabled { true };
        SequencerMetronomeSettings settings;
        std::int64_t barTicks { 384 }; // a beat is a bar click when its tick is a multiple of it
        double sampleRate { 0.0 };
    };

    // Starts (or restarts) a count-in of beats (clamped to 1..64) before playing from
    // targetTick; returns the ticks it lasts.
    std::int64_t start(std::int64_t targetTick, int beats) noexcept;
    void cancel() noexcept;
    bool isRunning() const noexcept { return running; }

    // Advances the count-in by one block of numSamples at ticksPerSample, queuing the clicks
    // that fall into it. A block that cannot advance (no samples, no tempo, no sample rate)
    // leaves everything as it was.
    BlockResult advance(int numSamples, double ticksPerSample, const ClickContext& context,
                        MetronomeClickVoices& clicks) noexcept;

private:
    bool running { false };
    double elapsedTicks { 0.0 };
    std::int64_t playFromTick { 0 };
    std::int32_t lengthBeats { 4 };
    std::int32_t lastClickedBeat { -1 };
};

} // namespace nolk::audio
