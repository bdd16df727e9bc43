/*
 * Gives the loopback address while the server runs on a positive port, otherwise nothing.
 */
#include "desktop/settings/DesktopMcpConnectionInfo.h"

namespace nolk::desktop
{

juce::String DesktopMcpConnectionInfo::url() const
{
    if (!running || port <= 0)
        return {};
    return "http://127.0.0.1:" + juce::String(port) + "/mcp";
}

} // namespace nolk::desktop
