#pragma once

#include "audio/engine/MixerInsertSlots.h"

#include <algorithm>
#include <cstdint>

namespace nolk::audio
{

// A strip's active inserts in chain order. Entries beyond the count hold defaults.
struct MixerInsertChainSnapshot
{
    static constexpr int capacity = MixerInsertSlots::capacity;

    MixerInsertSlots inserts;
    std::int32_t count { 0 };

    // How many entries consumers read, whatever the count claims.
    int readableCount() const noexcept { return std::clamp(count, 0, capacity); }
    bool isEmpty() const noexcept { return readableCount() == 0; }
};

} // namespace nolk::audio
