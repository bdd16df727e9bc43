#pragma once

// A pad as the pad tools name it: 1-based "groupIndex" 1..8 and "padIndex" 1..16, read in that
// order, with the id and the label the session and the undo history use.
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{

struct McpPadAddress
{
    std::int64_t groupIndex = 1;
    std::int64_t padIndex = 1;

    domain::PadTrackId padTrackId() const;
    // "GROUP B PAD 7".
    juce::String label() const;
    bool operator==(const McpPadAddress&) const = default;
};

// The two members named `groupName` and `padName` (by default "groupIndex" and "padIndex").
McpPadAddress requirePadAddress(const juce::var& arguments, const juce::String& groupName = "groupIndex",
                                const juce::String& padName = "padIndex");

// Throws ToolError `refusal` when the live project has no such pad: the session would refuse the
// edit for it, and refusing before the undo gesture leaves the model generation untouched.
void requireExistingPad(const runtime::ProjectSession& session, const McpPadAddress& pad, const char* refusal);

// The member's text trimmed when the arguments have it (it must then be a string, null
// included); `fallback` when they lack it.
juce::String optionalTrimmedString(const juce::var& arguments, const juce::String& name,
                                   const juce::String& fallback);

} // namespace nolk::mcp
