// The service's forwarding of UI-only tools and its bounce and stem-separation requests.
#include "mcp/DesktopMcpService.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpTimelineRequests.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

juce::var DesktopMcpService::browserTool(const juce::String& action, const juce::var& arguments) const
{
    // Two texts are passed: the first is for an empty hook, the second for a tool call that
    // failed.
    return mcp::forwardToDesktopTool(callbacks.browserTool, action, arguments, unavailableHook::browserTool,
                                     "Browser tool failed");
}

juce::var DesktopMcpService::timelineTool(const juce::String& action, const juce::var& arguments) const
{
    return mcp::forwardToDesktopTool(callbacks.timelineTool, action, arguments, unavailableHook::timelineTool,
                                     "Timeline tool failed");
}

runtime::TimelineBounceRenderRequest DesktopMcpService::timelineBounceRequestFromArgs(const juce::var& arguments) const
{
    // Reads the live arrangement, so the same arguments can give another request after an edit.
    return mcp::timelineBounceRequestFromArgs(arguments, engine.getSequencerArrangement());
}

runtime::TimelineBounceRenderRequest DesktopMcpService::stemSeparationRequestFromArgs(const juce::var& arguments) const
{
    // The arrangement does not answer whether a track id exists, so the session is asked through
    // this callback. It captures this and must not be kept beyond the service's life.
    return mcp::stemSeparationRequestFromArgs(arguments, engine.getSequencerArrangement(),
                                              [this](std::uint64_t id) { return session.findAudioTrack(id) != nullptr; });
}

std::uint64_t DesktopMcpService::firstTimelineAudioLaneIdForTrack(std::uint64_t audioTrackId) const
{
    return mcp::firstTimelineAudioLaneIdForTrack(engine.getSequencerArrangement(), audioTrackId);
}

} // namespace nolk::desktop
