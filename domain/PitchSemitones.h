#pragma once

#include <cstdint>

namespace nolk::domain
{

// A pitch offset in semitones, as taken by the pad's pitch setter.
struct PitchSemitones
{
    std::int32_t value {};

    bool operator==(const PitchSemitones&) const = default;
};

} // namespace nolk::domain
