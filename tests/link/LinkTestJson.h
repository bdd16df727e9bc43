#pragma once

#include "link/NolkTransferJson.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::link::test
{

// Text read the way a received JSON frame's payload is read.
inline juce::var parseJsonText(const std::string& text)
{
    return parseJsonPayload(std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace nolk::link::test
