// The real application with a fresh home on a private virtual X display and a JACK server of
// the test's own: its client plays into the server's playback ports, idles without writing to
// the log, and it quits cleanly on SIGINT with its window bounds stored.
#include "ApplicationSettingsFile.h"
#include "DesktopTestProcesses.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/XDisplayInspection.h"
#include "DiagnosticsTestFiles.h"
#include "JackTestServer.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

// The ports of one client, each with the ports it is connected to, from `jack_lsp -c`.
std::map<juce::String, juce::StringArray> clientPorts(const juce::StringArray& listing, const juce::String& client)
{
    std::map<juce::String, juce::StringArray> ports;
    juce::String current;
    for (const auto& line : listing)
    {
        if (!line.startsWithChar(' '))
            current = line.startsWith(client + ":") ? line : juce::String();
        if (current.isEmpty())
            continue;
        if (line == current)
            ports[current];
        else
            ports[current].add(line.trim());
    }
    return ports;
}

TEST(ApplicationSoundOutputEndToEndTest, TheClientPlaysIntoTheServersPlaybackPortsIdlesQuietlyAndSigintQuitsCleanly)
{
    JackTestServer jack;
    ASSERT_TRUE(jack.isRunning()) << jack.problem();
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    XConnection x(display.name);
    ASSERT_TRUE(x) << "cannot connect to the virtual display";
    TemporaryFolder folder;
    const auto home = folder.file("home");
    ASSERT_TRUE(home.createDirectory());

    auto environment = applicationEnvironment(home, display.name);
    environment.push_back(jack.environmentEntry());
    ChildProcess application({ NOLK_STUDIO_EXECUTABLE }, environment);
    ASSERT_TRUE(application.isStarted());
    ASSERT_NE(x.waitForViewableWindow("Nolk Studio", 120s), 0u) << "the main window was never mapped";

    std::map<juce::String, juce::StringArray> ports;
    const auto bothConnected = [&] {
        ports = clientPorts(jack.portsWithConnections(), "Nolk Studio");
        int connected = 0;
        for (const auto& [port, peers] : ports)
            connected += peers.size();
        return connected >= 2;
    };
    ASSERT_TRUE(waitUntil(bothConnected, 120s)) << jack.portsWithConnections().joinIntoString("\n");
    ASSERT_EQ(ports.size(), 2u) << "two outputs and no input";
    juce::StringArray playback;
    for (const auto& [port, peers] : ports)
    {
        EXPECT_EQ(peers.size(), 1) << port;
        playback.addArray(peers);
    }
    playback.sort(false);
    EXPECT_EQ(playback, juce::StringArray("system:playback_1", "system:playback_2"));

    const auto log = home.getChildFile(".config/Nolk Studio/nolkstudio-current.log");
    juce::StringArray mcpLines;
    ASSERT_TRUE(waitUntil(
        [&] {
            mcpLines.clear();
            for (const auto& line : logLines(log))
                if (line.startsWith("Nolk Studio MCP server"))
                    mcpLines.add(line);
            return !mcpLines.isEmpty();
        },
        60s));
    EXPECT_EQ(mcpLines, juce::StringArray("Nolk Studio MCP server disabled in app settings"));

    // The device manager's first change message finds the device usable and logs its format; the
    // marker describes the open device and the project that was never saved.
    const auto deviceChangeLine = [&] {
        for (const auto& line : logLines(log))
            if (line.startsWith("Nolk Studio desktop audio: active reason=device-change name=system"))
                return line;
        return juce::String();
    };
    ASSERT_TRUE(waitUntil([&] { return deviceChangeLine().isNotEmpty(); }, 60s)) << log.loadFileAsString();
    EXPECT_TRUE(deviceChangeLine().contains(
        " inputs=0 outputs=2 availableSampleRates=[48000] availableBufferSizes=[128]"))
        << deviceChangeLine();
    const auto marker = home.getChildFile(".config/Nolk Studio/Diagnostics/sessions/current-session.json");
    ASSERT_TRUE(waitUntil([&] { return readMarker(marker)["audio"]["device"].toString().contains(" open=true "); },
                          60s));
    const auto device = readMarker(marker)["audio"]["device"].toString();
    EXPECT_TRUE(device.contains(" outputs=2")) << device;
    EXPECT_EQ(readMarker(marker)["lastProject"]["fingerprint"].toString(), "unsaved");

    // Idle: until the first heartbeat after start-up (15 s, long enough for the periodic
    // timer's watchdog and drag-file clean-up to have run several times) the log stays as it was.
    const auto linesAfterStartUp = logLines(log);
    ASSERT_TRUE(waitUntil([&] { return heartbeatAgeSeconds(readMarker(marker)) >= 15.0; }, 120s));
    EXPECT_EQ(logLines(log), linesAfterStartUp);

    application.signal(SIGINT);
    EXPECT_EQ(application.waitForExit(120s), 0);
    EXPECT_FALSE(log.loadFileAsString().contains("device initialise failed"));
    EXPECT_EQ(clientPorts(jack.portsWithConnections(), "Nolk Studio").size(), 0u) << "the client is gone";
    EXPECT_TRUE(hasApplicationSetting(home, "desktop.window.bounds"));
}

} // namespace
