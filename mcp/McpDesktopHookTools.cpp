#include "mcp/McpDesktopHookTools.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"

#include <cmath>
#include <stdexcept>

namespace nolk::mcp
{

namespace
{
using desktop::DesktopMcpService;
namespace unavailable = desktop::unavailableHook;

template <typename Hook>
const Hook& requireHook(const Hook& hook, const char* unavailableText)
{
    if (!hook)
        throw ToolError(unavailableText);
    return hook;
}

bool requireBoolean(const juce::var& arguments, const juce::String& name)
{
    const auto& value = requireProperty(arguments, name);
    if (!value.isBool())
        throw ToolError((name + " must be a boolean").toStdString());
    return static_cast<bool>(value);
}

using ServiceAccess = std::function<DesktopMcpService&()>;

// Walks the forwarders and keeps the handler of the `wanted` tool.
struct Registrar
{
    ServiceAccess service;
    juce::String wanted;
    ToolHandler found;

    void add(const char* name, ToolHandler handler)
    {
        if (wanted == name)
            found = std::move(handler);
    }

    void timelineTool(const char* name, const char* action)
    {
        add(name,
            [s = service, action](const juce::var& arguments) { return s().timelineTool(action, arguments); });
    }

    // A tool that reads one state hook and answers it unchanged.
    void stateTool(const char* name, std::function<juce::var()> DesktopMcpService::Callbacks::*hook,
                   const char* unavailableText)
    {
        add(name, [s = service, hook, unavailableText](const juce::var&) {
            return requireHook(s().getCallbacks().*hook, unavailableText)();
        });
    }
};

void registerTimelineTools(Registrar& tools)
{
    tools.timelineTool("nolk_set_timeline_tool", "set_timeline_tool");
    tools.timelineTool("nolk_set_timeline_waveform_lod", "set_timeline_waveform_lod");
    tools.timelineTool("nolk_clear_timeline_mutes", "clear_timeline_mutes");
    tools.timelineTool("nolk_clear_timeline_solos", "clear_timeline_solos");
    tools.timelineTool("nolk_get_recording_state", "get_recording_state");
    tools.timelineTool("nolk_set_audio_track_record_arm", "set_audio_track_record_arm");
    tools.timelineTool("nolk_set_audio_track_input", "set_audio_track_input");
    tools.timelineTool("nolk_set_instrument_track_record_arm", "set_instrument_track_record_arm");
    tools.timelineTool("nolk_start_live_midi_bounce_to_new_track", "start_live_midi_bounce_to_new_track");
}

void registerSettingsTools(Registrar& tools)
{
    using Callbacks = DesktopMcpService::Callbacks;
    auto s = tools.service;

    tools.add("nolk_set_metronome", [s](const juce::var& arguments) {
        s().requireFreshGeneration(arguments);
        const auto& hook = requireHook(s().getCallbacks().applyMetronomeSettings, unavailable::applyMetronomeSettings);
        return passDesktopHookResult(hook(arguments), "Metronome settings could not be applied");
    });
    tools.stateTool("nolk_get_audio_device_settings", &Callbacks::audioDeviceSettingsState,
                    unavailable::audioDeviceSettings);
    tools.add("nolk_set_audio_block_size", [s](const juce::var& arguments) {
        if (!hasArgument(arguments, "blockSize") && !hasArgument(arguments, "bufferSize"))
            throw ToolError("Set blockSize.");
        const auto& hook = requireHook(s().getCallbacks().applyAudioBlockSize, unavailable::audioDeviceSettings);
        return passDesktopHookResult(hook(arguments), "Audio block size could not be applied");
    });
    tools.add("nolk_set_audio_input_channel", [s](const juce::var& arguments) {
        const auto& hook = requireHook(s().getCallbacks().applyAudioInputChannel, unavailable::audioDeviceSettings);
        return passDesktopHookResult(hook(arguments), "Audio input channel could not be applied");
    });
    tools.stateTool("nolk_get_audio_import_settings", &Callbacks::audioImportSettingsState,
                    unavailable::audioImportSettings);
    tools.add("nolk_set_audio_import_settings", [s](const juce::var& arguments) {
        const auto& hook = requireHook(s().getCallbacks().applyAudioImportSettings, unavailable::audioImportSettings);
        return passDesktopHookResult(hook(arguments), "Audio import settings could not be applied");
    });
}

void registerUiAndWorkspaceTools(Registrar& tools)
{
    using Callbacks = DesktopMcpService::Callbacks;
    auto s = tools.service;

    tools.stateTool("nolk_get_ui_theme_palette", &Callbacks::themePaletteState, unavailable::themePalette);
    tools.add("nolk_set_ui_theme_palette", [s](const juce::var& arguments) {
        const auto preset = requireString(arguments, "preset");
        const auto& hook = requireHook(s().getCallbacks().setThemePalettePreset, unavailable::themePalette);
        return passDesktopHookResult(hook(preset), "UI theme palette could not be changed");
    });
    tools.stateTool("nolk_get_ui_invert_pads", &Callbacks::invertPadsState, unavailable::invertPads);
    tools.add("nolk_set_ui_invert_pads", [s](const juce::var& arguments) {
        const auto enabled = requireBoolean(arguments, "enabled");
        const auto& hook = requireHook(s().getCallbacks().setInvertPads, unavailable::invertPads);
        return passDesktopHookResult(hook(enabled), "UI invert pads could not be changed");
    });

    tools.stateTool("nolk_get_workspace_window_state", &Callbacks::workspaceWindowState,
                    unavailable::workspaceWindowState);
    tools.stateTool("nolk_toggle_workspace", &Callbacks::toggleWorkspace, unavailable::toggleWorkspace);
    tools.add("nolk_set_workspace_detached", [s](const juce::var& arguments) {
        const auto detached = requireBoolean(arguments, "detached");
        const auto& hook = requireHook(s().getCallbacks().setWorkspaceDetached, unavailable::setWorkspaceDetached);
        return passDesktopHookResult(hook(detached), "Workspace window could not be changed");
    });
    tools.add("nolk_set_workspace_pane_page", [s](const juce::var& arguments) {
        const auto pane = requireString(arguments, "pane");
        const auto page = requireString(arguments, "page");
        const auto& hook = requireHook(s().getCallbacks().setWorkspacePanePage, unavailable::setWorkspacePanePage);
        return passDesktopHookResult(hook(pane, page), "Workspace pane could not be changed");
    });
    tools.add("nolk_set_workspace_split_ratio", [s](const juce::var& arguments) {
        const auto& value = requireProperty(arguments, "ratio");
        const auto ratio = value.isInt() || value.isInt64() || value.isDouble() ? static_cast<double>(value)
                                                                                 : std::nan("");
        if (!(ratio >= 0.25 && ratio <= 0.75))
            throw ToolError("ratio must be a number between 0.25 and 0.75");
        const auto& hook = requireHook(s().getCallbacks().setWorkspaceSplitRatio, unavailable::setWorkspaceSplitRatio);
        return passDesktopHookResult(hook(static_cast<float>(ratio)), "Workspace split could not be changed");
    });
}

void registerDiagnosticsTools(Registrar& tools)
{
    using Callbacks = DesktopMcpService::Callbacks;
    // Two of them answer under an older name as well.
    tools.stateTool("nolk_get_diagnostics_status", &Callbacks::diagnosticsState, unavailable::diagnosticsState);
    tools.stateTool("nolk_get_desktop_diagnostics", &Callbacks::diagnosticsState, unavailable::diagnosticsState);
    tools.stateTool("nolk_export_support_bundle", &Callbacks::exportSupportBundle, unavailable::exportSupportBundle);
    tools.stateTool("nolk_export_desktop_support_bundle", &Callbacks::exportSupportBundle,
                    unavailable::exportSupportBundle);
    tools.stateTool("nolk_request_desktop_safe_mode", &Callbacks::requestSafeMode, unavailable::requestSafeMode);
    tools.stateTool("nolk_list_diagnostic_sessions", &Callbacks::listDiagnosticSessions,
                    unavailable::listDiagnosticSessions);
    tools.stateTool("nolk_get_last_crash_summary", &Callbacks::lastCrashSummary, unavailable::lastCrashSummary);
    tools.stateTool("nolk_clear_old_diagnostics", &Callbacks::clearOldDiagnostics, unavailable::clearOldDiagnostics);
}
} // namespace

juce::var passDesktopHookResult(const juce::var& result, const char* fallback)
{
    if (result.getDynamicObject() != nullptr)
    {
        const auto ok = result["ok"];
        if (ok.isBool() && !static_cast<bool>(ok))
        {
            const auto error = result["error"].toString();
            throw ToolError(error.isNotEmpty() ? error.toStdString() : std::string(fallback));
        }
    }
    return result;
}

ToolHandler desktopHookHandler(const juce::String& toolName, desktop::DesktopMcpService& service)
{
    Registrar tools { [&service]() -> DesktopMcpService& { return service; }, toolName, {} };
    registerTimelineTools(tools);
    registerSettingsTools(tools);
    registerUiAndWorkspaceTools(tools);
    registerDiagnosticsTools(tools);

    if (!tools.found)
        throw std::invalid_argument(("No desktop hook tool " + toolName).toStdString());
    return std::move(tools.found);
}

} // namespace nolk::mcp
