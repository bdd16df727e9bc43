#pragma once

#include <cstdint>

namespace nolk::audio
{

// How the recording metronome divides the beat and how loud each kind of click is. Passed by
// value; the engine keeps the levels clamped to 0..1.
struct SequencerMetronomeSettings
{
    // Clicks per whole note: 4, 8 or 16; any other value clicks quarter notes only.
    std::int32_t division { 4 };
    float barAccent { 1.0f };
    float quarterAccent { 0.82f };
    float eighthAccent { 0.64f };
    float sixteenthAccent { 0.5f };

    bool operator==(const SequencerMetronomeSettings&) const = default;
};

// The settings with each level clamped to 0..1 (NaN and negative levels become 0); the
// division is kept as given.
SequencerMetronomeSettings clampedMetronomeSettings(SequencerMetronomeSettings settings) noexcept;

} // namespace nolk::audio
