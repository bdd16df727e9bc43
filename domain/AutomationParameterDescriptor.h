#pragma once

#include <cstdint>
#include <string>

namespace nolk::domain
{

// Boolean parameters still store their point values as numbers within the range.
enum class AutomationValueType : std::uint8_t
{
    continuous = 0,
    boolean = 1,
};

// What one automatable parameter is called and which values its lane may hold.
struct AutomationParameterDescriptor
{
    std::string parameterId;
    std::string displayName;
    std::string unit; // empty for unitless values
    AutomationValueType valueType { AutomationValueType::continuous };
    double minimumValue { 0.0 };
    double maximumValue { 0.0 };
    double defaultValue { 0.0 };

    // Id and name non-empty, finite numbers, minimum <= default <= maximum.
    bool isValid() const noexcept;

    bool operator==(const AutomationParameterDescriptor&) const = default;
};

} // namespace nolk::domain
