#pragma once

#include <cstdint>

namespace nolk::domain
{

// A pad always feeds its group; the enumeration leaves room for other routes in the file format.
enum class PadTrackOutputRoute : std::uint32_t
{
    parentGroup = 0,
};

// Mix of a pad: the channel fields with the channel rules, plus the output route.
struct PadTrackMixState
{
    double levelDecibels { 0.0 }; // -96..12
    double pan { 0.0 };           // -1..1
    double sendALevel { 0.0 };    // 0..1
    double sendBLevel { 0.0 };    // 0..1
    bool muted { false };
    bool soloed { false };
    PadTrackOutputRoute outputRoute { PadTrackOutputRoute::parentGroup };

    // The channel rules hold and the route is `parentGroup`.
    bool isValid() const noexcept;

    bool operator==(const PadTrackMixState&) const = default;
};

} // namespace nolk::domain
