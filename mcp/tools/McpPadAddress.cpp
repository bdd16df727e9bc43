/*
 * Reads a pad's group and pad numbers from tool arguments and converts them to the id and label
 * used elsewhere.
 */
#include "mcp/tools/McpPadAddress.h"

#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp
{

domain::PadTrackId McpPadAddress::padTrackId() const
{
    // The casts lose nothing for an address from requirePadAddress, which keeps the numbers within
    // 1..8 and 1..16; an address filled in by hand has no such check.
    return { domain::GroupId { static_cast<std::uint16_t>(groupIndex) }, static_cast<std::uint16_t>(padIndex) };
}

juce::String McpPadAddress::label() const
{
    return padLabel(groupIndex, padIndex);
}

McpPadAddress requirePadAddress(const juce::var& arguments, const juce::String& groupName,
                                const juce::String& padName)
{
    McpPadAddress pad;
    pad.groupIndex = requireInt(arguments, groupName, 1, 8);
    pad.padIndex = requireInt(arguments, padName, 1, 16);
    return pad;
}

void requireExistingPad(const runtime::ProjectSession& session, const McpPadAddress& pad, const char* refusal)
{
    if (session.findPadTrack(pad.padTrackId()) == nullptr)
        throw ToolError(refusal);
}

juce::String optionalTrimmedString(const juce::var& arguments, const juce::String& name,
                                   const juce::String& fallback)
{
    // Text of spaces alone gives an empty string, not the fallback.
    return hasArgument(arguments, name) ? requireString(arguments, name).trim() : fallback;
}

} // namespace nolk::mcp
