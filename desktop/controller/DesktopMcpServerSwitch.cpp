/*
 * Applies the MCP dialog's two actions by updating the stored choice, driving the server through
 * the ports and refreshing the dialog.
 */
#include "desktop/controller/DesktopMcpServerSwitch.h"

#include "desktop/controller/DesktopMcpStartup.h"

namespace nolk::desktop
{

DesktopMcpServerSwitch::DesktopMcpServerSwitch(Ports portsToUse) : ports(std::move(portsToUse)) {}

void DesktopMcpServerSwitch::setMcpServerEnabledFromUi(bool enabled)
{
    if (auto* settings = ports.userSettings())
    {
        // An unchanged choice ends here, so the server is not started or stopped a second time.
        if (settings->getBoolValue(mcpServerEnabledKey, false) == enabled)
            return;
        settings->setValue(mcpServerEnabledKey, enabled);
        settings->saveIfNeeded();
    }
    else if (!enabled)
        return;

    // The choice has been saved by now if there are settings, so it is kept even when no service
    // exists to act on it.
    if (!ports.hasService())
    {
        ports.refreshModal();
        return;
    }
    if (!enabled)
    {
        ports.stop();
        juce::Logger::writeToLog("Nolk Studio MCP server disabled");
    }
    else if (ports.start())
        juce::Logger::writeToLog("Nolk Studio MCP server enabled on 127.0.0.1:" + juce::String(ports.port()));
    else
        juce::Logger::writeToLog("Nolk Studio MCP server enable failed (no free port)");
    ports.refreshModal();
}

void DesktopMcpServerSwitch::regenerateMcpTokenFromUi()
{
    if (!ports.hasService())
        return;
    const bool ok = ports.restartWithNewToken();
    // A server that is not running after the token change is started only if the change succeeded
    // and the stored switch is on; one switched off by the user stays off.
    if (auto* settings = ports.userSettings(); settings != nullptr && ok
                                               && settings->getBoolValue(mcpServerEnabledKey, false)
                                               && !ports.isRunning())
        ports.start();
    juce::Logger::writeToLog(ports.isRunning() ? "Nolk Studio MCP server token regenerated"
                                               : "Nolk Studio MCP server token regenerated while server is off");
    ports.refreshModal();
}

} // namespace nolk::desktop
