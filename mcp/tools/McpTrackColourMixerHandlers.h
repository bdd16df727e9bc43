#pragma once

// Bodies of the two tools that change how a channel looks and sounds on the MIXER page: its
// custom colour, and its level, pan, sends, mute and solo. Each checks every argument before
// its one project undo step, and a request for what the channel already has answers at once.
#include "domain/TrackColour.h"
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// "#RRGGBB" or "RRGGBB", blanks around it ignored, either case: a custom colour.
// "colorHex must be #RRGGBB or RRGGBB", "colorHex must contain only hexadecimal digits".
domain::TrackColour requireTrackColourHex(const juce::String& text);

// "target" (pad, group or audio track), "colorHex"; step "Change COLOR for <target>".
ToolHandler setTimelineTrackColour(desktop::DesktopMcpService& service);
// "target" (any channel), then any of "levelDecibels", "pan", "sendALevel", "sendBLevel",
// "muted", "soloed"; step "Change LEVEL/PAN/... for <target>".
ToolHandler setMixerChannel(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
