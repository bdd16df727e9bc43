#include "mcp/McpDesktopHookTools.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"

#include <stdexcept>

namespace nolk::mcp
{

namespace
{
using desktop::DesktopMcpService;

juce::var objectSchema()
{
    return json::object({ { "type", "object" }, { "properties", json::object({}) } });
}

using ServiceAccess = std::function<DesktopMcpService&()>;

// Collects the forwarders; `wanted` keeps only the handler of one tool, an empty one keeps all
// as definitions with plain schemas.
struct Registrar
{
    ToolRegistry& registry;
    ServiceAccess service;
    juce::String wanted;
    ToolHandler found;

    void add(const char* name, bool readOnly, ToolHandler handler)
    {
        if (wanted.isEmpty())
            registry.push_back({ name, {}, {}, objectSchema(), readOnly, std::move(handler) });
        else if (wanted == name)
            found = std::move(handler);
    }

    void timelineTool(const char* name, const char* action, bool readOnly)
    {
        add(name, readOnly,
            [s = service, action](const juce::var& arguments) { return s().timelineTool(action, arguments); });
    }
};

void registerTimelineTools(Registrar& tools)
{
    tools.timelineTool("nolk_set_timeline_tool", "set_timeline_tool", false);
    tools.timelineTool("nolk_set_timeline_waveform_lod", "set_timeline_waveform_lod", false);
    tools.timelineTool("nolk_clear_timeline_mutes", "clear_timeline_mutes", false);
    tools.timelineTool("nolk_clear_timeline_solos", "clear_timeline_solos", false);
    tools.timelineTool("nolk_get_recording_state", "get_recording_state", true);
    tools.timelineTool("nolk_set_audio_track_record_arm", "set_audio_track_record_arm", false);
    tools.timelineTool("nolk_set_audio_track_input", "set_audio_track_input", false);
    tools.timelineTool("nolk_set_instrument_track_record_arm", "set_instrument_track_record_arm", false);
    tools.timelineTool("nolk_start_live_midi_bounce_to_new_track", "start_live_midi_bounce_to_new_track", false);
}

} // namespace

ToolHandler desktopHookHandler(const juce::String& toolName, desktop::DesktopMcpService& service)
{
    ToolRegistry unused;
    Registrar tools { unused, [&service]() -> DesktopMcpService& { return service; }, toolName, {} };
    registerTimelineTools(tools);

    if (!tools.found)
        throw std::invalid_argument(("No desktop hook tool " + toolName).toStdString());
    return std::move(tools.found);
}

void registerDesktopTimelineHookTools(ToolRegistry& registry, desktop::DesktopMcpService& service)
{
    Registrar tools { registry, [&service]() -> DesktopMcpService& { return service; }, {}, {} };
    registerTimelineTools(tools);
}

} // namespace nolk::mcp
