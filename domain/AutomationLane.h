#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::domain
{

// One breakpoint: a song-timeline position in beats and a value in the parameter's own units.
struct AutomationPoint
{
    double beat { 0.0 };
    double value { 0.0 };

    // Both finite and the beat not negative.
    bool isValid() const noexcept;

    bool operator==(const AutomationPoint&) const = default;
};

enum class AutomationCurve : std::uint8_t
{
    linear = 0,
    step = 1,
};

// The breakpoints of one automated parameter.
struct AutomationLane
{
    // Points closer than this in beats are one point.
    static constexpr double minimumBeatSpacing = 1e-9;

    std::string parameterId;
    AutomationCurve curve { AutomationCurve::linear };
    bool enabled { true };
    std::vector<AutomationPoint> points;

    // A parameter id, valid points, and beats rising by more than the minimum spacing.
    bool isValid() const noexcept;

    bool operator==(const AutomationLane&) const = default;
};

} // namespace nolk::domain
