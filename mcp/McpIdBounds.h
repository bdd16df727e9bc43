#pragma once

#include <cstdint>

namespace nolk::mcp
{

// The largest id and song tick a tool accepts. The tool schemas promise agents 32-bit values,
// so the readers refuse what the schemas would never have let through.
inline constexpr std::int64_t largestToolId = 2147483647;
inline constexpr std::int64_t largestToolTick = 2147483647;

} // namespace nolk::mcp
