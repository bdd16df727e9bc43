#pragma once

// What an AI agent may not decide alone: adding a folder to the plug-in scan and enabling a
// scanned plug-in both choose native code that the application will load. From MCP they only
// ask the user ("Allow AI agent?", DENY / ALLOW) and answer false at once; ALLOW then applies
// the change as the VST page would. Removing a folder and disabling a plug-in stay direct.
// Message thread only.
#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::desktop
{

class DesktopAgentPluginConsent
{
public:
    static constexpr const char* heading = "Allow AI agent?";
    static constexpr const char* denyCaption = "DENY";
    static constexpr const char* allowCaption = "ALLOW";

    struct Ports
    {
        // Shows the question; exactly one of the two runs when the user answers (or neither).
        std::function<void(const juce::String& heading, const juce::String& message, const juce::String& deny,
                           const juce::String& allow, std::function<void()> onDeny, std::function<void()> onAllow)>
            ask;
        std::function<bool(const juce::File& folder)> addCustomScanPath;
        std::function<void()> refreshScanPaths;
        std::function<bool(const juce::String& identifier, bool enabled)> setScannedPluginEnabled;
        std::function<void()> refreshPlugins;
        // The name the user knows the plug-in by; empty when it is not in the scanned list.
        std::function<juce::String(const juce::String& identifier)> pluginName;
    };

    explicit DesktopAgentPluginConsent(Ports ports);

    // Always false: the change waits for the user.
    bool requestAddCustomScanPath(const juce::File& folder);
    // Enabling waits for the user (false); disabling applies at once and answers the host's result.
    bool requestSetScannedPluginEnabled(const juce::String& identifier, bool enabled);

private:
    Ports ports;
};

} // namespace nolk::desktop
