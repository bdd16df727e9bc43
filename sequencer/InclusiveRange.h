#pragma once

#include <cstdint>

namespace nolk::sequencer
{

// lowest <= value <= highest, the check behind every bounded field of the sequencer's records.
constexpr bool isInRange(std::int64_t value, std::int64_t lowest, std::int64_t highest) noexcept
{
    return value >= lowest && value <= highest;
}

} // namespace nolk::sequencer
