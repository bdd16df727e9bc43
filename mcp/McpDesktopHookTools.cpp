#include "mcp/McpDesktopHookTools.h"

#include "mcp/DesktopMcpService.h"

#include <stdexcept>

namespace nolk::mcp
{

namespace
{
// Tool name and the action word the timeline hook knows it by.
struct TimelineForwarder
{
    const char* toolName;
    const char* action;
};

constexpr TimelineForwarder timelineForwarders[] = {
    { "nolk_set_timeline_tool", "set_timeline_tool" },
    { "nolk_set_timeline_waveform_lod", "set_timeline_waveform_lod" },
    { "nolk_clear_timeline_mutes", "clear_timeline_mutes" },
    { "nolk_clear_timeline_solos", "clear_timeline_solos" },
    { "nolk_get_recording_state", "get_recording_state" },
    { "nolk_set_audio_track_record_arm", "set_audio_track_record_arm" },
    { "nolk_set_audio_track_input", "set_audio_track_input" },
    { "nolk_set_instrument_track_record_arm", "set_instrument_track_record_arm" },
    { "nolk_start_live_midi_bounce_to_new_track", "start_live_midi_bounce_to_new_track" },
};
} // namespace

ToolHandler desktopHookHandler(const juce::String& toolName, desktop::DesktopMcpService& service)
{
    for (const auto& forwarder : timelineForwarders)
        if (toolName == forwarder.toolName)
            return [&service, action = forwarder.action](const juce::var& arguments) {
                return service.timelineTool(action, arguments);
            };

    throw std::invalid_argument(("No desktop hook tool " + toolName).toStdString());
}

} // namespace nolk::mcp
