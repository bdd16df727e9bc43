#pragma once

// The MCP dialog's switch and its new-token button: the stored "mcpServerEnabled" choice, the
// server started or stopped to match, and one log line saying what became of it.
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace nolk::desktop
{

class DesktopMcpServerSwitch
{
public:
    struct Ports
    {
        // Null when no settings file is open.
        std::function<juce::PropertiesFile*()> userSettings;
        // False while there is no service; the other server functions are only called when true.
        std::function<bool()> hasService;
        std::function<bool()> start;
        std::function<void()> stop;
        std::function<int()> port;
        std::function<bool()> isRunning;
        std::function<bool()> restartWithNewToken;
        std::function<void()> refreshModal;
    };

    explicit DesktopMcpServerSwitch(Ports ports);

    void setMcpServerEnabledFromUi(bool enabled);
    void regenerateMcpTokenFromUi();

private:
    Ports ports;
};

} // namespace nolk::desktop
