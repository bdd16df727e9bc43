#include "JackTestServer.h"

#include "tests/desktop/JackServerRegistry.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace nolk::test
{

namespace
{
using namespace std::chrono_literals;

const juce::File jackd("/usr/bin/jackd");
const juce::File jackLsp("/usr/bin/jack_lsp");
const juce::File jackBufsize("/usr/bin/jack_bufsize");

constexpr const char* serverNamePrefix = "nolk-test-";

std::string uniqueServerName()
{
    static std::atomic<int> counter { 0 };
    return serverNamePrefix + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-"
           + juce::String::toHexString(juce::Random::getSystemRandom().nextInt()).toStdString();
}
} // namespace

JackTestServer::JackTestServer(int periodFrames, int rate)
    : serverName(uniqueServerName()), period(periodFrames), serverRate(rate)
{
    if (!jackd.existsAsFile() || !jackLsp.existsAsFile())
    {
        failure = "jackd is not installed (scripts/install-dependencies.sh installs jackd2)";
        return;
    }
    // A server that ends at once found no free entry in JACK's registry: other test runs may hold
    // them all for a while, so it tries again until they stop, freeing what killed runs left.
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    std::optional<int> exitCode;
    for (;;)
    {
        releaseDeadJackTestServers(serverNamePrefix);
        exitCode = start(periodFrames);
        if (running || !exitCode.has_value() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(1s);
    }
    if (running)
        return;
    failure = "jackd did not offer its playback ports";
    if (exitCode.has_value())
        failure += " (it ended with code " + std::to_string(*exitCode) + ")";
    if (const auto registered = registeredJackServers())
        failure += "; JACK's server registry holds " + std::to_string(registered->size()) + " of 8 servers";
}

std::optional<int> JackTestServer::start(int periodFrames)
{
    // A client that takes longer than the server's timeout for one cycle is dropped from the graph
    // for good. Under the address sanitizer on a loaded machine a test process's clients (a tone
    // source among them) can take more than the default half second, and a take went silent that
    // way; the server runs without real-time scheduling, so a long timeout only means patience.
    std::vector<std::string> arguments { jackd.getFullPathName().toStdString(), "--no-realtime", "--timeout",
                                         std::to_string(clientTimeoutMilliseconds) };
    if (std::getenv("NOLK_TEST_JACKD_VERBOSE") != nullptr)
        arguments.push_back("-v");
    for (const auto& argument : { std::string("-d"), std::string("dummy"), std::string("-r"),
                                  std::to_string(serverRate), std::string("-p"), std::to_string(periodFrames) })
        arguments.push_back(argument);
    server = std::make_unique<ChildProcess>(arguments, std::vector<std::string> { environmentEntry() });
    if (!server->isStarted())
        return std::nullopt;
    // The guard only stops a hang: a loaded machine may take long to bring the server up. The
    // ports are asked for once per look (a listing can fail on a loaded machine, so one that
    // showed them is not asked again).
    bool portsShown = false;
    waitUntil(
        [this, &portsShown] {
            if (server->waitForExit(0ms).has_value())
                return true;
            portsShown = portsWithConnections().contains("system:playback_2");
            return portsShown;
        },
        120s);
    const auto exitCode = server->waitForExit(0ms);
    running = !exitCode.has_value() && portsShown;
    return exitCode;
}

bool JackTestServer::kill()
{
    return endWith(SIGKILL);
}

bool JackTestServer::stop()
{
    return endWith(SIGTERM);
}

bool JackTestServer::endWith(int signalNumber)
{
    if (server == nullptr || !server->isStarted())
        return false;
    server->signal(signalNumber);
    running = false;
    return server->waitForExit(60s).has_value();
}

bool JackTestServer::restartAt(int sampleRateToUse)
{
    serverRate = sampleRateToUse;
    return restart();
}

bool JackTestServer::changePeriod(int frames)
{
    if (!running)
        return false;
    juce::ChildProcess change;
    if (!change.start(juce::StringArray { "/usr/bin/env", juce::String(environmentEntry()),
                                          jackBufsize.getFullPathName(), juce::String(frames) }))
        return false;
    if (!change.waitForProcessToFinish(60000))
    {
        change.kill();
        return false;
    }
    if (change.getExitCode() != 0)
        return false;
    period = frames;
    return true;
}

bool JackTestServer::restart()
{
    if (running)
        return true;
    // The killed server left its entry in JACK's registry; it is freed before the name is reused.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (;;)
    {
        releaseDeadJackTestServers(serverNamePrefix);
        const auto exitCode = start(period);
        if (running || !exitCode.has_value() || std::chrono::steady_clock::now() >= deadline)
            return running;
        std::this_thread::sleep_for(1s);
    }
}

JackTestServer::~JackTestServer()
{
    if (server == nullptr || !server->isStarted())
        return;
    server->signal(SIGTERM);
    if (!server->waitForExit(60s).has_value())
        server->signal(SIGKILL);
}

juce::StringArray JackTestServer::portsWithConnections() const
{
    juce::ChildProcess lister;
    if (!lister.start(juce::StringArray { "/usr/bin/env", "JACK_DEFAULT_SERVER=" + juce::String(serverName),
                                          jackLsp.getFullPathName(), "-c" },
                      juce::ChildProcess::wantStdOut))
        return {};
    // A client of a loaded server may hang while it opens: it is ended, and the callers, who
    // poll, ask again. The list is far smaller than the pipe, so it waits there until read.
    if (!lister.waitForProcessToFinish(30000))
    {
        lister.kill();
        return {};
    }
    return juce::StringArray::fromLines(lister.readAllProcessOutput());
}

bool JackTestServer::isConnected(const juce::String& from, const juce::String& to) const
{
    const auto lines = portsWithConnections();
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i] != from)
            continue;
        for (int j = i + 1; j < lines.size() && lines[j].startsWithChar(' '); ++j)
            if (lines[j].trim() == to)
                return true;
    }
    return false;
}

bool JackTestServer::connect(const juce::String& from, const juce::String& to) const
{
    juce::ChildProcess connect;
    if (!connect.start(juce::StringArray { "/usr/bin/env", juce::String(environmentEntry()), "/usr/bin/jack_connect",
                                           from, to }))
        return false;
    if (!connect.waitForProcessToFinish(60000))
    {
        connect.kill();
        return false;
    }
    return connect.getExitCode() == 0;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const std::string& value) : variable(name)
{
    if (const char* old = std::getenv(name))
        previous = std::string(old);
    setenv(name, value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    if (previous)
        setenv(variable.c_str(), previous->c_str(), 1);
    else
        unsetenv(variable.c_str());
}

} // namespace nolk::test
