/*
 * Builds the tool handlers for settings the desktop owns, each a closure that reaches its hook
 * through the service's callbacks when called. Reads share one builder that hands back the hook's
 * answer as it comes. Setters that forward the whole arguments object share a second one: optional
 * check, hook test, hook, then the judging of its answer. The two setters that pass a single value
 * are written out. The service is held by reference, so it must outlive the handlers.
 */
#include "mcp/tools/McpHostSettingsHandlers.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpToolArguments.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpHookRequirement.h"

namespace nolk::mcp::handlers
{
namespace
{
using desktop::DesktopMcpService;
using Callbacks = DesktopMcpService::Callbacks;
namespace unavailable = desktop::unavailableHook;

using StateHook = std::function<juce::var()>;
using ApplyHook = std::function<juce::var(const juce::var&)>;

// The member pointer picks the hook, and the callbacks are asked for it on each call rather than
// once when the handler is built.
ToolHandler readState(DesktopMcpService& service, StateHook Callbacks::*hook, const char* unavailableText)
{
    return [&service, hook, unavailableText](const juce::var&) {
        return requireHook(service.getCallbacks().*hook, unavailableText)();
    };
}

// The hook gets the whole arguments object once `keysPresent` has passed them.
ToolHandler applyJudged(DesktopMcpService& service, ApplyHook Callbacks::*hook, const char* unavailableText,
                        const char* rejection, std::function<void(const juce::var&)> keysPresent = {})
{
    return [&service, hook, unavailableText, rejection, keysPresent](const juce::var& arguments) {
        // An empty `keysPresent` skips this step. A failing one throws before the hook test, so a
        // call without its keys gets that message even when the hook is unset.
        if (keysPresent)
            keysPresent(arguments);
        const auto& apply = requireHook(service.getCallbacks().*hook, unavailableText);
        return judgeHookAnswer(apply(arguments), rejection);
    };
}

std::function<void(const juce::var&)> requireOneKeyOf(const char* first, const char* second, const char* message)
{
    return [first, second, message](const juce::var& arguments) {
        // One key is enough and both may be given; which of them then counts is left to the host.
        if (! hasArgument(arguments, first) && ! hasArgument(arguments, second))
            throw ToolError(message);
    };
}
} // namespace

ToolHandler setMetronome(DesktopMcpService& service)
{
    // The generation check takes the place of the key check, so a stale call is refused before the
    // hook can run.
    return applyJudged(service, &Callbacks::applyMetronomeSettings, unavailable::applyMetronomeSettings,
                       "Metronome settings were rejected",
                       [&service](const juce::var& arguments) { service.requireFreshGeneration(arguments); });
}

ToolHandler getAudioDeviceSettings(DesktopMcpService& service)
{
    return readState(service, &Callbacks::audioDeviceSettingsState, unavailable::audioDeviceSettings);
}

ToolHandler setAudioBlockSize(DesktopMcpService& service)
{
    return applyJudged(service, &Callbacks::applyAudioBlockSize, unavailable::audioDeviceSettings,
                       "Audio block size was rejected", requireOneKeyOf("blockSize", "bufferSize", "Set blockSize."));
}

ToolHandler setAudioInputChannel(DesktopMcpService& service)
{
    return applyJudged(service, &Callbacks::applyAudioInputChannel, unavailable::audioDeviceSettings,
                       "Audio input channel was rejected",
                       requireOneKeyOf("sourceId", "firstChannel", "Set sourceId or firstChannel."));
}

ToolHandler getAudioImportSettings(DesktopMcpService& service)
{
    return readState(service, &Callbacks::audioImportSettingsState, unavailable::audioImportSettings);
}

ToolHandler setAudioImportSettings(DesktopMcpService& service)
{
    return applyJudged(service, &Callbacks::applyAudioImportSettings, unavailable::audioImportSettings,
                       "Audio import settings were rejected");
}

ToolHandler getUiThemePalette(DesktopMcpService& service)
{
    return readState(service, &Callbacks::themePaletteState, unavailable::themePalette);
}

ToolHandler setUiThemePalette(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook = requireHook(service.getCallbacks().setThemePalettePreset, unavailable::themePalette);
        return judgeHookAnswer(hook(requireString(arguments, "preset")), "UI theme palette preset was rejected");
    };
}

ToolHandler getUiInvertPads(DesktopMcpService& service)
{
    return readState(service, &Callbacks::invertPadsState, unavailable::invertPads);
}

ToolHandler setUiInvertPads(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook = requireHook(service.getCallbacks().setInvertPads, unavailable::invertPads);
        // The hook's answer skips judgeHookAnswer, so {"ok": false} comes back as a result.
        return hook(requireBool(arguments, "enabled"));
    };
}

} // namespace nolk::mcp::handlers
