#pragma once

#include <array>
#include <cstdint>

namespace nolk::audio::live
{

// The effects a live slot can run. Values are stored in projects and render requests, so they
// never change.
enum class LiveEffectType : std::int32_t
{
    NoEffect = 0,
    TapeStop = 1,
    Filter = 2,
    Compressor = 3,
    BeatRepeat = 4,
    Isolator = 5,
    GrainScatter = 6,
    VinylWarp = 7,
    Crusher = 8,
    DubDelay = 9,
    SpaceFreeze = 10,
    TranceGate = 11,
    Phaser = 12,
    Resonator = 13,
    RingMod = 14,
    PitchDive = 15,
    StereoSpin = 16
};

inline constexpr int liveEffectTypeCount = 17;

// Any value that names no effect (negative, or 17 and above) becomes NoEffect.
constexpr LiveEffectType liveEffectTypeFromValue(std::int64_t value) noexcept
{
    return value >= 0 && value < liveEffectTypeCount ? static_cast<LiveEffectType>(value) : LiveEffectType::NoEffect;
}

constexpr LiveEffectType sanitisedLiveEffectType(LiveEffectType type) noexcept
{
    return liveEffectTypeFromValue(static_cast<std::int64_t>(type));
}

// One row of the effect chooser: the effect's name and the captions of its two pad axes.
struct LiveEffectDescriptor
{
    LiveEffectType type { LiveEffectType::NoEffect };
    const char* name { "" };
    const char* xLabel { "" };
    const char* yLabel { "" };
};

// The 17 rows in type order. For the LIVE page; the audio code never reads it.
const std::array<LiveEffectDescriptor, liveEffectTypeCount>& getLiveEffectDescriptors() noexcept;

} // namespace nolk::audio::live
