#pragma once

// What the audio and instrument track handlers share: the track an agent names, and a track's
// name as their undo steps print it.
#include "domain/AudioTrackModel.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpToolArguments.h"
#include "platform/UnicodeText.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::mcp::detail
{

// "audioTrackId" as a tool id (1 up to the largest id a schema promises).
inline std::uint64_t requireTrackId(const juce::var& arguments)
{
    return static_cast<std::uint64_t>(requireInt(arguments, "audioTrackId", 1, largestToolId));
}

inline juce::String upperCaseName(const domain::AudioTrackModel& track)
{
    return platform::upperCaseText(juce::String::fromUTF8(track.name().c_str()));
}

} // namespace nolk::mcp::detail
