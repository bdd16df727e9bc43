/*
 * Adds one tool for each entry of browserToolActions, all with a schema that accepts any object
 * and a handler that passes the action word and arguments to the service.
 */
#include "mcp/McpBrowserTools.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"

namespace nolk::mcp
{

namespace
{
// The tools that only read the page (and the file system) and change nothing.
bool isReadOnlyAction(const juce::String& action)
{
    // An action not named here is registered as one that changes something, so a new reading
    // action must be added.
    return action == "get_state" || action == "list_current_folder" || action == "list_instruments"
           || action == "get_analyze_status" || action == "list_folder_slots" || action == "find_samples";
}
} // namespace

void registerBrowserTools(ToolRegistry& registry, const desktop::DesktopMcpService& service)
{
    for (const auto* name : browserToolActions)
    {
        const juce::String action(name);
        registry.push_back({ "nolk_browser_" + action, {}, {}, json::object({ { "type", "object" } }),
                             isReadOnlyAction(action),
                             [&service, action](const juce::var& arguments) {
                                 // The action is captured by copy because the loop's string is
                                 // gone by then; the service is captured by reference and must
                                 // outlive the registry.
                                 return service.browserTool(action, arguments);
                             } });
    }
}

} // namespace nolk::mcp
