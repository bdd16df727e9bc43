#include "mcp/McpDesktopHookTools.h"

#include "mcp/DesktopMcpService.h"

#include <stdexcept>

namespace nolk::mcp
{

namespace
{
// Tool name, the action word the timeline hook knows it by, and whether the call changes the
// project (so a stale "expectedGeneration" refuses it before the hook runs). The others change
// only UI state or read state.
struct TimelineForwarder
{
    const char* toolName;
    const char* action;
    bool changesProject;
};

constexpr TimelineForwarder timelineForwarders[] = {
    { "nolk_set_timeline_tool", "set_timeline_tool", false },
    { "nolk_set_timeline_waveform_lod", "set_timeline_waveform_lod", false },
    { "nolk_clear_timeline_mutes", "clear_timeline_mutes", true },
    { "nolk_clear_timeline_solos", "clear_timeline_solos", true },
    { "nolk_get_recording_state", "get_recording_state", false },
    { "nolk_set_audio_track_record_arm", "set_audio_track_record_arm", false },
    { "nolk_set_audio_track_input", "set_audio_track_input", false },
    { "nolk_set_instrument_track_record_arm", "set_instrument_track_record_arm", false },
    { "nolk_start_live_midi_bounce_to_new_track", "start_live_midi_bounce_to_new_track", true },
};
} // namespace

ToolHandler desktopHookHandler(const juce::String& toolName, desktop::DesktopMcpService& service)
{
    for (const auto& forwarder : timelineForwarders)
        if (toolName == forwarder.toolName)
            return [&service, action = forwarder.action,
                    changesProject = forwarder.changesProject](const juce::var& arguments) {
                if (changesProject)
                    service.requireFreshGeneration(arguments);
                return service.timelineTool(action, arguments);
            };

    throw std::invalid_argument(("No desktop hook tool " + toolName).toStdString());
}

} // namespace nolk::mcp
