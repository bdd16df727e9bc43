#pragma once

#include <array>
#include <cstdint>

namespace nolk::audio
{

// The master live effects a pad resample prints: the eight slots and the dry/wet mix as the
// engine keeps them.
struct PadResampleLiveEffects
{
    static constexpr int slotCount = 8;

    struct Slot
    {
        std::int32_t type { 0 }; // 0..16
        float x { 0.5f };        // 0..1
        float y { 0.5f };        // 0..1
        bool on { false };
    };

    std::array<Slot, slotCount> slots {};
    float dryWet { 1.0f }; // 0..1
};

} // namespace nolk::audio
