#pragma once

#include <cmath>
#include <cstdint>

namespace nolk::desktop::detail
{

// The remainder on the modulus' side of zero, so a position before the start still wraps into
// the loop: ticks whole, playheads in between.
inline std::int64_t positiveModulo(std::int64_t value, std::int64_t modulus)
{
    const auto remainder = value % modulus;
    return remainder < 0 ? remainder + modulus : remainder;
}

inline double positiveModulo(double value, double modulus)
{
    const auto remainder = std::fmod(value, modulus);
    return remainder < 0.0 ? remainder + modulus : remainder;
}

} // namespace nolk::desktop::detail
