/*
 * Puts the user between an agent's request and the two changes that load plug-in code. Each
 * request method builds the question, passes it to the ask port and returns before the answer
 * matters; the change itself lives in the allow callback. That callback holds copies of the port
 * functions and of its argument, not a pointer to this object, so a late answer does not depend on
 * it.
 */
#include "desktop/controller/mcp/DesktopAgentPluginConsent.h"

namespace nolk::desktop
{

DesktopAgentPluginConsent::DesktopAgentPluginConsent(Ports portsToUse) : ports(std::move(portsToUse)) {}

bool DesktopAgentPluginConsent::requestAddCustomScanPath(const juce::File& folder)
{
    // The empty file would be refused by the host anyway: nothing to ask about.
    if (folder == juce::File())
        return false;
    const auto path = folder.getFullPathName();
    ports.ask(heading, "An AI agent wants to add the plug-in scan folder " + path
                           + ". Plug-ins found there can run code on this computer.",
              denyCaption, allowCaption, [] {},
              [addPath = ports.addCustomScanPath, refresh = ports.refreshScanPaths, folder] {
                  // The change comes before the refresh so that the refreshed list can already
                  // include the folder.
                  addPath(folder);
                  refresh();
              });
    return false;
}

bool DesktopAgentPluginConsent::requestSetScannedPluginEnabled(const juce::String& identifier, bool enabled)
{
    // The hook refreshes the VST page after a direct change.
    if (!enabled)
        return ports.setScannedPluginEnabled(identifier, false);
    // The same trimmed text is looked up, shown and later enabled, so the user approves exactly
    // what is applied.
    const auto trimmed = identifier.trim();
    if (trimmed.isEmpty())
        return false;
    auto name = ports.pluginName(trimmed);
    if (name.isEmpty())
        name = trimmed;
    ports.ask(heading, "An AI agent wants to enable the plug-in " + name + " (" + trimmed
                           + "). It would run code on this computer.",
              denyCaption, allowCaption, [] {},
              [setEnabled = ports.setScannedPluginEnabled, refresh = ports.refreshPlugins, trimmed] {
                  setEnabled(trimmed, true);
                  refresh();
              });
    return false;
}

} // namespace nolk::desktop
