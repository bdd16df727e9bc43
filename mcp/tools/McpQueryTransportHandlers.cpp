/*
 * Builds the handlers that read one pad, read one pattern and drive the transport. Each factory
 * captures the service by reference, so the service must outlive the handler it returns. The reads
 * check their arguments and pass them on; the transport handler picks a host hook from the action,
 * runs it, and only then reads the state it answers with.
 */
#include "mcp/tools/McpQueryTransportHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

ToolHandler getPad(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto groupIndex = requireInt(arguments, "groupIndex", 1, 8);
        const auto padIndex = requireInt(arguments, "padIndex", 1, 16);
        return service.padResult(static_cast<int>(groupIndex), static_cast<int>(padIndex));
    };
}

ToolHandler getPattern(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        return service.patternResult(requireInt(arguments, "patternId", 1, largestToolId));
    };
}

ToolHandler transport(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto action = requireProperty(arguments, "action").toString();
        const auto& callbacks = service.getCallbacks();

        // Stays null when play is asked for during playback; the call still succeeds and reports
        // the running transport.
        const std::function<void()>* hook = nullptr;
        if (action == "play")
        {
            // Play while playing leaves the transport as it is.
            if (! service.audioEngine().isSequencerTransportPlaying())
                hook = &callbacks.play;
        }
        else if (action == "pause")
            hook = &callbacks.pause;
        else if (action == "stop")
            hook = &callbacks.stop;
        else if (action == "record_arm")
            hook = &callbacks.recordArm;
        else if (action == "panic")
            hook = &callbacks.panic;
        else
            throw ToolError(("Unknown action: " + action).toStdString());

        // Both tests are needed: a null pointer means nothing to do, and calling an empty
        // std::function would throw std::bad_function_call.
        if (hook != nullptr && *hook)
            (*hook)();

        return json::object(
            { { "ok", true },
              { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
              { "transport", service.transportStateVar() } });
    };
}

} // namespace nolk::mcp::handlers
