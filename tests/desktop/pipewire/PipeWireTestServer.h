#pragma once

// PipeWire of the test's own, as a desktop's JACK service: Debian's pipewire daemon on a private
// runtime folder, with a null sink "Test Sink" that drives the graph at real time (48 kHz) and
// offers its two playback ports and their monitors at once, so that no session manager is
// needed. JACK clients reach it through PipeWire's own client library: the test binary runs with
// that library's folder first on its library path (CTest sets it), and the application it starts
// inherits it. No link is made for anyone: a JACK client connects its ports itself.
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{

class PipeWireTestServer
{
public:
    static constexpr int sampleRate = 48000;
    // The sink as JACK clients see it: its description is their client name.
    static constexpr const char* sinkClientName = "Test Sink";

    // Starts the daemon at this period (its quantum) and waits until the sink's ports exist.
    explicit PipeWireTestServer(int quantumFrames = 256);
    // Ends it with SIGTERM, and with SIGKILL when it does not end.
    ~PipeWireTestServer();

    PipeWireTestServer(const PipeWireTestServer&) = delete;
    PipeWireTestServer& operator=(const PipeWireTestServer&) = delete;

    // Why the tests cannot use PipeWire here; empty when they can: the daemon, its tools and
    // its JACK library are installed, and this process's JACK library is PipeWire's.
    static std::string unavailableBecause();

    bool isRunning() const noexcept { return running; }
    // Why it does not run, with the end of its log.
    std::string problem() const;
    // Ends the daemon with SIGKILL, as a crash would; whether it ended.
    bool kill();
    // Starts it again on the same runtime folder; whether the sink's ports came back.
    bool restart();
    // Forces the graph's period, as a program asking for another latency makes PipeWire do
    // (`pw-metadata -n settings 0 clock.force-quantum`); 0 gives the period back to the graph.
    bool forceQuantum(int frames) const;

    // What a process needs in its environment to reach this daemon ("NAME=value" each).
    std::vector<std::string> environment() const;
    // The sink's ports as its tool lists them ("nolk_test_sink:playback_FL" ...); none when
    // the daemon does not answer.
    juce::StringArray sinkPorts() const;

private:
    void start();
    // Runs a PipeWire tool against this daemon; its output, or none when it failed or hung.
    std::optional<juce::String> runTool(const juce::StringArray& arguments) const;

    TemporaryFolder folder;
    int quantum;
    std::unique_ptr<ChildProcess> daemon;
    bool running = false;
    std::string failure;
};

} // namespace nolk::test
