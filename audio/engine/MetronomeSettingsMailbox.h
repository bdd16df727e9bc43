#pragma once

#include "audio/engine/SequencerMetronomeSettings.h"

#include <atomic>
#include <cstdint>

namespace nolk::audio
{

// The metronome settings shared between the thread that sets them and the audio thread, one
// atomic per field: a reader may see a division from one store and a level from the next,
// which only ever mixes two valid settings for one block.
class MetronomeSettingsMailbox
{
public:
    void store(const SequencerMetronomeSettings& settings) noexcept
    {
        division.store(settings.division, std::memory_order_relaxed);
        barAccent.store(settings.barAccent, std::memory_order_relaxed);
        quarterAccent.store(settings.quarterAccent, std::memory_order_relaxed);
        eighthAccent.store(settings.eighthAccent, std::memory_order_relaxed);
        sixteenthAccent.store(settings.sixteenthAccent, std::memory_order_relaxed);
    }

    SequencerMetronomeSettings load() const noexcept
    {
        return { division.load(std::memory_order_relaxed), barAccent.load(std::memory_order_relaxed),
                 quarterAccent.load(std::memory_order_relaxed), eighthAccent.load(std::memory_order_relaxed),
                 sixteenthAccent.load(std::memory_order_relaxed) };
    }

private:
    std::atomic<std::int32_t> division { SequencerMetronomeSettings {}.division };
    std::atomic<float> barAccent { SequencerMetronomeSettings {}.barAccent };
    std::atomic<float> quarterAccent { SequencerMetronomeSettings {}.quarterAccent };
    std::atomic<float> eighthAccent { SequencerMetronomeSettings {}.eighthAccent };
    std::atomic<float> sixteenthAccent { SequencerMetronomeSettings {}.sixteenthAccent };
};

} // namespace nolk::audio
