#pragma once

#include <cstdint>

namespace nolk::domain
{

// A byte the pad carries and copies for its users; the model gives it no meaning.
struct PadTrackRuntimeFlags
{
    std::uint8_t value {};

    bool operator==(const PadTrackRuntimeFlags&) const = default;
};

} // namespace nolk::domain
