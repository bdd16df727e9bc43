// The headless MCP host as a process, for clients in other languages: serves the test tools
// on the usual ports, writes the discovery file under $XDG_CONFIG_HOME (or ~/.config) and runs
// until SIGINT or SIGTERM, which stop the server and remove the file.
#include "HeadlessMcpHost.h"

#include "platform/TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
class HeadlessMcpHostApplication final : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "Nolk Studio MCP test host"; }
    const juce::String getApplicationVersion() override { return NOLK_APPLICATION_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        host = std::make_unique<nolk::mcp::test::HeadlessMcpHost>();
        signals = std::make_unique<nolk::platform::TerminationSignalWatcher>([this] { systemRequestedQuit(); });

        if (! host->service().start())
        {
            std::cerr << "no free port for the MCP server\n";
            setApplicationReturnValue(1);
            quit();
            return;
        }

        std::cout << "listening on " << host->service().port() << std::endl;
    }

    void shutdown() override
    {
        signals.reset();
        host.reset();
    }

    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}

private:
    std::unique_ptr<nolk::mcp::test::HeadlessMcpHost> host;
    std::unique_ptr<nolk::platform::TerminationSignalWatcher> signals;
};
} // namespace

START_JUCE_APPLICATION(HeadlessMcpHostApplication)
