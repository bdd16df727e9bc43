#pragma once

#include "domain/ExternalPluginInsertState.h"

#include <limits>
#include <string>
#include <utility>

namespace nolk::domain::test
{
// Not a number, which no field of the model accepts.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr float floatNan = std::numeric_limits<float>::quiet_NaN();

// A VST3 synth plug-in under the given names.
inline ExternalPluginInsertState plugin(std::string name, std::string descriptiveName)
{
    ExternalPluginInsertState result;
    result.name = std::move(name);
    result.descriptiveName = std::move(descriptiveName);
    result.formatName = "VST3";
    result.identifier = "synth";
    return result;
}
} // namespace nolk::domain::test
