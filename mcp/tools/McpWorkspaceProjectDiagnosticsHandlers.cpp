/*
 * Builds the handlers that pass workspace, project and diagnostics requests on to the desktop's
 * callbacks. A handler looks up its hook when it is called, lets requireHook deal with one that is
 * not set, reads the arguments it needs and returns the hook's result. Tools without arguments
 * share forwardToHook, while the project state comes from the service itself. Loading a project is
 * the one request here that also passes the generation check.
 */
#include "mcp/tools/McpWorkspaceProjectDiagnosticsHandlers.h"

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

// A tool that calls one argument-less hook and answers what it says; arguments are ignored.
ToolHandler forwardToHook(DesktopMcpService& service, std::function<juce::var()> Callbacks::*hook,
                          const char* unavailableText)
{
    // The hook is held as a pointer to member, so it is fetched from the callbacks at each call
    // and not when the handler is made. The service and the text are held by reference and
    // pointer, and both must outlive the handler.
    return [&service, hook, unavailableText](const juce::var&) {
        return requireHook(service.getCallbacks().*hook, unavailableText)();
    };
}
} // namespace

ToolHandler getWorkspaceWindowState(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::workspaceWindowState, unavailable::workspaceWindowState);
}

ToolHandler toggleWorkspace(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::toggleWorkspace, unavailable::toggleWorkspace);
}

ToolHandler setWorkspaceDetached(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook = requireHook(service.getCallbacks().setWorkspaceDetached, unavailable::setWorkspaceDetached);
        return hook(requireBool(arguments, "detached"));
    };
}

ToolHandler setWorkspacePanePage(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook = requireHook(service.getCallbacks().setWorkspacePanePage, unavailable::setWorkspacePanePage);
        // Read into locals to fix the order: C++ leaves the order of evaluating function arguments
        // open, so with both calls inside hook(...) a request lacking both texts could report
        // either one first.
        const auto pane = requireString(arguments, "pane");
        const auto page = requireString(arguments, "page");
        return hook(pane, page);
    };
}

ToolHandler setWorkspaceSplitRatio(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook =
            requireHook(service.getCallbacks().setWorkspaceSplitRatio, unavailable::setWorkspaceSplitRatio);
        // The range is checked as a double before narrowing. Both limits are exact as floats, so
        // rounding cannot leave the range: 0.7499999999 becomes 0.75 at most.
        return hook(static_cast<float>(requireDouble(arguments, "ratio", 0.25, 0.75)));
    };
}

ToolHandler getProjectState(DesktopMcpService& service)
{
    // Needs no hook, so it does not depend on which callbacks the desktop has set.
    return [&service](const juce::var&) { return service.projectStateResult(); };
}

ToolHandler loadProject(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto& hook = requireHook(service.getCallbacks().loadProject, unavailable::loadProject);
        // Runs before the path is read, so a call refused here never reaches the hook that would
        // replace the project.
        service.requireFreshGeneration(arguments);

        // A path of blanks only, such as "  ", gets its own message here before
        // requireAbsolutePath judges the rest.
        if (requireString(arguments, "path").trim().isEmpty())
            throw ToolError("path must not be empty");
        const auto project = requireAbsolutePath(arguments, "path");

        // Leaving the argument out means false, so unsaved work is given up only on an explicit
        // true. The presence test must stay on the left: it keeps requireBool from running on a
        // missing argument, while one that is sent is still checked.
        const bool allowDiscardUnsaved =
            hasArgument(arguments, "allowDiscardUnsaved") && requireBool(arguments, "allowDiscardUnsaved");
        return hook(project, allowDiscardUnsaved);
    };
}

ToolHandler getDiagnosticsStatus(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::diagnosticsState, unavailable::diagnosticsState);
}

ToolHandler exportSupportBundle(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::exportSupportBundle, unavailable::exportSupportBundle);
}

ToolHandler listDiagnosticSessions(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::listDiagnosticSessions, unavailable::listDiagnosticSessions);
}

ToolHandler getLastCrashSummary(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::lastCrashSummary, unavailable::lastCrashSummary);
}

ToolHandler clearOldDiagnostics(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::clearOldDiagnostics, unavailable::clearOldDiagnostics);
}

// Like the other forwarded requests it makes no generation check, so it can be called without
// knowing the project's current state.
ToolHandler requestDesktopSafeMode(DesktopMcpService& service)
{
    return forwardToHook(service, &Callbacks::requestSafeMode, unavailable::requestSafeMode);
}

} // namespace nolk::mcp::handlers
