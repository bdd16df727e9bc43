/*
 * Reads the stored MCP switch and starts the server at launch if it is on, logging the outcome.
 */
#include "desktop/controller/DesktopMcpStartup.h"

namespace nolk::desktop
{

bool mcpServerEnabled(const juce::PropertySet* settings)
{
    return settings != nullptr && settings->getBoolValue(mcpServerEnabledKey, false);
}

void startMcpServerIfEnabled(bool enabled, const std::function<bool()>& start, const std::function<int()>& port)
{
    if (!enabled)
    {
        juce::Logger::writeToLog("Nolk Studio MCP server disabled in app settings");
        return;
    }
    // The port is asked for only after a successful start, since it is the listening port that
    // gets logged.
    if (start())
        juce::Logger::writeToLog("Nolk Studio MCP server listening on 127.0.0.1:" + juce::String(port()));
    else
        juce::Logger::writeToLog("Nolk Studio MCP server not started (no free port)");
}

} // namespace nolk::desktop
