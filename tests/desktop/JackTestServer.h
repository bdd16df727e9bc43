#pragma once

// A JACK server of the test's own, so that sound really flows on a machine without a sound
// card: the dummy back end at 48 kHz (or the rate given) in blocks of 128 frames (or the period
// given), paced at real time, under a server name no other test run shares. With
// NOLK_TEST_JACKD_VERBOSE set in the test's environment the server runs verbose, and so do the
// client libraries of its clients (they print what they map and connect).
#include "tests/support/TestProcesses.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>

namespace nolk::test
{

class JackTestServer
{
public:
    // The rate a server runs at unless told another: what its clock counts in a second.
    static constexpr int sampleRate = 48000;
    // How long the server waits for a client's cycle before dropping the client.
    static constexpr int clientTimeoutMilliseconds = 5000;

    // Starts the server and waits (with a generous guard) until its playback ports exist.
    explicit JackTestServer(int periodFrames = 128, int rate = sampleRate);
    // Stops it with SIGTERM, and with SIGKILL when it does not end.
    ~JackTestServer();

    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    bool isRunning() const noexcept { return running; }
    // Ends the server with SIGKILL, as a crash would; whether it ended.
    bool kill();
    // Ends the server with SIGTERM, as a control panel's Stop does; whether it ended.
    bool stop();
    // Starts it again under the same name, period and rate; whether its playback ports came back.
    bool restart();
    // The same at another rate, which it keeps from then on.
    bool restartAt(int sampleRateToUse);
    // Changes the running server's period with jack_bufsize; whether the server took it.
    bool changePeriod(int frames);
    int rate() const noexcept { return serverRate; }
    // Why it is not running.
    const std::string& problem() const noexcept { return failure; }
    const std::string& name() const noexcept { return serverName; }
    // For a child's environment: "JACK_DEFAULT_SERVER=<name>".
    std::string environmentEntry() const { return "JACK_DEFAULT_SERVER=" + serverName; }

    // The server's ports, each followed by the ports it is connected to (indented), as
    // `jack_lsp -c` prints them.
    juce::StringArray portsWithConnections() const;
    // Whether `from` is connected to `to`.
    bool isConnected(const juce::String& from, const juce::String& to) const;
    // Connects `from` to `to` with jack_connect; whether it succeeded.
    bool connect(const juce::String& from, const juce::String& to) const;

private:
    // One try: starts jackd and waits for its ports; the server's exit code when it ended.
    std::optional<int> start(int periodFrames);
    bool endWith(int signalNumber);

    std::string serverName;
    int period = 128;
    int serverRate = sampleRate;
    std::unique_ptr<ChildProcess> server;
    bool running = false;
    std::string failure;
};

// Sets an environment variable of this process while it lives, then puts the old value back.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* name, const std::string& value);
    ~ScopedEnvironmentVariable();

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string variable;
    std::optional<std::string> previous;
};

} // namespace nolk::test
