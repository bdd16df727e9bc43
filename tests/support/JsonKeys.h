#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::test
{

// The property names of a JSON object in their written order; none for anything else.
inline std::vector<std::string> keysOf(const juce::var& object)
{
    std::vector<std::string> keys;

    if (auto* dynamicObject = object.getDynamicObject())
        for (const auto& property : dynamicObject->getProperties())
            keys.push_back(property.name.toString().toStdString());

    return keys;
}

} // namespace nolk::test
