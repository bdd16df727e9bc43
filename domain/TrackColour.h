#pragma once

#include <cstdint>

namespace nolk::domain
{

// A track's colour. When `custom` is false the track shows its default colour, but the
// stored components still take part in equality.
struct TrackColour
{
    bool custom {};
    std::uint8_t red {};
    std::uint8_t green {};
    std::uint8_t blue {};

    bool isValid() const noexcept { return true; }

    bool operator==(const TrackColour&) const = default;
};

} // namespace nolk::domain
