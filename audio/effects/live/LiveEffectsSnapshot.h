#pragma once

#include "audio/effects/live/LiveEffectType.h"

#include <array>

namespace nolk::audio::live
{

struct LiveEffectSlotSnapshot
{
    LiveEffectType type { LiveEffectType::NoEffect };
    float x { 0.5f };
    float y { 0.5f };
    bool active { false };

    bool operator==(const LiveEffectSlotSnapshot&) const = default;
};

// The live rack's controls as plain values: what the UI reads and offline renders copy.
struct LiveEffectsSnapshot
{
    static constexpr int slotCount = 8;

    std::array<LiveEffectSlotSnapshot, slotCount> slots {};
    float dryWet { 1.0f };

    bool operator==(const LiveEffectsSnapshot&) const = default;
};

} // namespace nolk::audio::live
