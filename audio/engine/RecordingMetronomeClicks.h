#pragma once

#include "audio/engine/MetronomeClick.h"
#include "audio/engine/MetronomeClickVoices.h"
#include "audio/engine/SequencerMetronomeSettings.h"
#include "sequencer/realtime/TransportBlockInfo.h"

#include <cstdint>

namespace nolk::audio
{

// The clicks the recording metronome gives one block: one on every grid position of the
// division, counted from tick 0. Audio thread; nothing allocates.
class RecordingMetronomeClicks
{
public:
    // 4 for division 16, 2 for division 8, else 1.
    static int clicksPerBeat(std::int32_t division) noexcept;

    // The kind of the click at index clickIndex of a grid of clicksPerBeat clicks a beat: a bar
    // click on a multiple of the bar length, else by its place inside the beat.
    static MetronomeClickKind kindOfClick(std::int64_t clickIndex, int clicksPerBeat, std::int64_t barTicks) noexcept;

    // Queues the block's clicks on the voices at their sample offsets. Nothing unless the
    // block plays and advances.
    static void queue(const sequencer::TransportBlockInfo& block, const SequencerMetronomeSettings& settings,
                      std::int64_t barTicks, double sampleRate, MetronomeClickVoices& clicks) noexcept;
};

} // namespace nolk::audio
