#include "tests/desktop/pipewire/PipeWireTestServer.h"

#include <jack/jack.h>

#include <csignal>
#include <dlfcn.h>
#include <sys/stat.h>

namespace nolk::test
{

namespace
{
using namespace std::chrono_literals;

const juce::File pipewireDaemon("/usr/bin/pipewire");
const juce::File pipewireLinks("/usr/bin/pw-link");
const juce::File pipewireMetadata("/usr/bin/pw-metadata");

// The daemon with nothing but what JACK clients need: the native protocol, the factories for
// clients' nodes and links, the settings metadata (the forced quantum) and full access for every
// client. Its sink makes its ports as soon as it exists (a session manager would otherwise give
// it a port layout) and drives the graph by its own clock; a driver of lower rank takes over the
// clients while the sink is unlinked, as a desktop's does.
juce::String configuration(int quantum)
{
    return R"conf(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    default.clock.allowed-rates = [ 48000 ]
    default.clock.quantum = )conf"
           + juce::String(quantum) + R"conf(
    default.clock.min-quantum = 32
    default.clock.max-quantum = 2048
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-access args = { } }
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name    = support.node.driver
            node.name       = Dummy-Driver
            node.group      = pipewire.dummy
            priority.driver = 20000
        }
    }
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = nolk_test_sink
            node.description = "Test Sink"
            media.class      = Audio/Sink
            audio.channels   = 2
            audio.position   = [ FL FR ]
            node.driver      = true
            priority.driver  = 30000
            adapter.auto-port-config = { mode = dsp monitor = true position = preserve }
        }
    }
]
)conf";
}
} // namespace

std::string PipeWireTestServer::unavailableBecause()
{
    for (const auto& program : { pipewireDaemon, pipewireLinks, pipewireMetadata })
        if (!program.existsAsFile())
            return program.getFullPathName().toStdString()
                   + " is not installed (scripts/install-dependencies.sh installs pipewire)";
    Dl_info library {};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &library) == 0 || library.dli_fname == nullptr
        || juce::String(library.dli_fname).contains("/pipewire-") == false)
        return "this process's JACK library is not PipeWire's (" + std::string(library.dli_fname != nullptr ? library.dli_fname : "?")
               + "): run the binary with PipeWire's JACK folder first on LD_LIBRARY_PATH, as CTest does";
    return {};
}

PipeWireTestServer::PipeWireTestServer(int quantumFrames) : quantum(quantumFrames)
{
    if (const auto missing = unavailableBecause(); !missing.empty())
    {
        failure = missing;
        return;
    }
    const auto runtime = folder.file("run");
    runtime.createDirectory();
    ::chmod(runtime.getFullPathName().toRawUTF8(), 0700);
    if (!folder.file("pipewire.conf").replaceWithText(configuration(quantum)))
    {
        failure = "the daemon's configuration could not be written";
        return;
    }
    start();
}

void PipeWireTestServer::start()
{
    // A killed daemon leaves its socket and lock behind.
    for (const auto* name : { "run/pipewire-0", "run/pipewire-0.lock" })
        folder.file(name).deleteFile();
    auto childEnvironment = environment();
    childEnvironment.push_back("PIPEWIRE_LOG=" + folder.file("daemon.log").getFullPathName().toStdString());
    childEnvironment.push_back("PIPEWIRE_DEBUG=2");
    // No display, session bus or desktop sound server: the daemon stays to itself.
    for (const auto* unset : { "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER" })
        childEnvironment.emplace_back(unset);
    daemon = std::make_unique<ChildProcess>(
        std::vector<std::string> { pipewireDaemon.getFullPathName().toStdString(), "-c",
                                   folder.file("pipewire.conf").getFullPathName().toStdString() },
        childEnvironment);
    if (!daemon->isStarted())
    {
        failure = "pipewire could not be started";
        return;
    }
    // The guard only stops a hang: a loaded machine may take long to bring the daemon up.
    waitUntil([&] { return daemon->waitForExit(0ms).has_value() || sinkPorts().size() >= 4; }, 60s);
    running = !daemon->waitForExit(0ms).has_value() && sinkPorts().size() >= 4;
    if (!running)
        failure = "pipewire did not offer the sink's ports";
}

PipeWireTestServer::~PipeWireTestServer()
{
    if (daemon == nullptr)
        return;
    daemon->signal(SIGTERM);
    if (!daemon->waitForExit(10s).has_value())
        daemon->signal(SIGKILL); // and the child's own destructor reaps it
}

std::string PipeWireTestServer::problem() const
{
    const auto log = folder.file("daemon.log").loadFileAsString().trimEnd();
    return failure + (log.isEmpty() ? std::string() : "; its log ends: " + log.getLastCharacters(800).toStdString());
}

bool PipeWireTestServer::kill()
{
    if (daemon == nullptr)
        return false;
    daemon->signal(SIGKILL);
    running = false;
    return daemon->waitForExit(30s).has_value();
}

bool PipeWireTestServer::restart()
{
    if (running)
        return true;
    daemon.reset();
    failure.clear();
    start();
    return running;
}

bool PipeWireTestServer::forceQuantum(int frames) const
{
    return running
           && runTool({ pipewireMetadata.getFullPathName(), "-n", "settings", "0", "clock.force-quantum", juce::String(frames) })
                  .has_value();
}

std::vector<std::string> PipeWireTestServer::environment() const
{
    const auto runtime = folder.file("run").getFullPathName().toStdString();
    return { "PIPEWIRE_RUNTIME_DIR=" + runtime, "XDG_RUNTIME_DIR=" + runtime };
}

juce::StringArray PipeWireTestServer::sinkPorts() const
{
    juce::StringArray ports;
    if (const auto listed = runTool({ pipewireLinks.getFullPathName(), "--output", "--input" }))
        for (const auto& line : juce::StringArray::fromLines(*listed))
            if (line.startsWith("nolk_test_sink:"))
                ports.add(line.trim());
    return ports;
}

std::optional<juce::String> PipeWireTestServer::runTool(const juce::StringArray& arguments) const
{
    juce::StringArray command { "/usr/bin/env" };
    for (const auto& entry : environment())
        command.add(entry);
    command.addArray(arguments);
    juce::ChildProcess tool;
    if (!tool.start(command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // A tool of a daemon that does not answer may hang: it is ended. Its output is far smaller
    // than the pipe, so it waits there until read.
    if (!tool.waitForProcessToFinish(30000))
    {
        tool.kill();
        return std::nullopt;
    }
    auto output = tool.readAllProcessOutput();
    if (tool.getExitCode() != 0)
        return std::nullopt;
    return output;
}

} // namespace nolk::test
