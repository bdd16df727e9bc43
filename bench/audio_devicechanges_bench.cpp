// How long the message thread is held by the device changes the application makes on a JACK
// dummy server of its own (64 frames at 48 kHz): a reopen (the inputs an armed track needs, opened
// and closed again through the coordinator) and a recovery after the server was killed and started
// again (the time of the coordinator's recovery call once the server answers). Each iteration's
// time is the call's; the longest is reported as "longestMs". The client library's waits (the
// open, the activation, the connections, the close) run on the connection's worker, so neither
// call waits for the server.
//
// The same for ALSA's default device routed to a desktop sound server of the bench's own (through
// the server's ALSA plug-in): a recovery after the server was killed and started again, and the
// longest look the ALSA type takes (on the message thread, by its timer) while it waits for the
// server to come back. The framework's ALSA device opens on the calling thread and waits there
// for its first block.

#include "audio/devices/JackDeviceType.h"
#include "audio/devices/JackServerConnection.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioDeviceManager.h"
#include "audio/devices/WatchedAlsaDeviceType.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A callback that counts its blocks, so a recovery is known to really play.
class CountingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int outputCount, int samples,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < outputCount; ++channel)
            juce::FloatVectorOperations::clear(outputs[channel], samples);
        blocks.fetch_add(1);
    }
    std::atomic<int> blocks { 0 };
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A device manager and its coordinator on whatever device the system offers first, playing into a
// callback that counts its blocks.
struct DeviceRig
{
    // `serverProblem`: why the server the rig is for does not run; none when it runs.
    explicit DeviceRig(std::string serverProblem) : problem(std::move(serverProblem))
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Device Changes Bench";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        properties.setStorageParameters(options);
        if (!problem.empty())
            return;
        problem = coordinator.initialiseAudioDevice(0, 2, true).toStdString();
        if (problem.empty() && !coordinator.settings().deviceRuns())
            problem = "no device runs";
        deviceManager.addAudioCallback(&callback);
    }

    ~DeviceRig()
    {
        deviceManager.removeAudioCallback(&callback);
        deviceManager.closeAudioDevice();
    }

    bool plays()
    {
        const int before = callback.blocks.load();
        return nolk::test::waitUntil([&] { return callback.blocks.load() > before + 4; }, 30s);
    }

    // One recovery from the stored settings as the iteration's time (and `longest` kept); false,
    // with the benchmark skipped, when it failed or the device does not play after it.
    bool timedRecovery(benchmark::State& state, double& longest)
    {
        const auto start = Clock::now();
        const auto error = coordinator.recoverFromStoredSettings("bench", true);
        const double took = millisecondsSince(start);
        state.SetIterationTime(took / 1000.0);
        longest = std::max(longest, took);
        if (error.isEmpty() && plays())
            return true;
        state.SkipWithError(error.isNotEmpty() ? error.toRawUTF8() : "the recovered device does not play");
        return false;
    }

    nolk::test::TemporaryFolder folder;
    juce::ApplicationProperties properties;
    nolk::audio::SystemAudioDeviceManager deviceManager;
    nolk::audio::SafeAudioDeviceCoordinator coordinator { properties, deviceManager };
    CountingCallback callback;
    std::string problem;
};

struct JackRig
{
    // As the type's timer does while the message loop runs: looks until the connection is ready.
    bool pollUntilConnected()
    {
        auto* type = dynamic_cast<nolk::audio::JackDeviceType*>(devices.deviceManager.getAvailableDeviceTypes()[0]);
        return type != nullptr && nolk::test::waitUntil(
                                      [&] {
                                          type->poll();
                                          return nolk::audio::JackServerConnection::ready() != nullptr;
                                      },
                                      60s);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::JackTestServer server { 64 };
    nolk::test::ScopedEnvironmentVariable serverName { "JACK_DEFAULT_SERVER", server.name() };
    DeviceRig devices { server.isRunning() ? std::string() : server.problem() };
};

// ALSA's default device through a sound server of the rig's own; no JACK server answers.
struct SoundServerRig
{
    nolk::audio::WatchedAlsaDeviceType* alsaType()
    {
        return dynamic_cast<nolk::audio::WatchedAlsaDeviceType*>(devices.deviceManager.getCurrentDeviceTypeObject());
    }

    // As the type's timer does while the message loop runs: looks until it told twice (its device
    // stalled, then a device of its names opens again); the longest look in milliseconds.
    std::optional<double> pollUntilBack()
    {
        auto* type = alsaType();
        double longest = 0.0;
        int told = 0;
        const bool back = type != nullptr && nolk::test::waitUntil(
                                                 [&] {
                                                     const auto start = Clock::now();
                                                     told += type->poll() ? 1 : 0;
                                                     longest = std::max(longest, millisecondsSince(start));
                                                     return told >= 2;
                                                 },
                                                 60s);
        return back ? std::optional<double>(longest) : std::nullopt;
    }

    static std::string serverProblem(const nolk::test::PrivateSoundServer& server, bool configured)
    {
        if (!server.isRunning())
            return server.problem();
        return configured ? std::string() : "the ALSA configuration was not written";
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    nolk::test::PrivateSoundServer server;
    nolk::test::ScopedSoundServerEnvironment soundServer { server };
    const bool configured = folder.file("alsa.conf").replaceWithText(nolk::test::alsaDefaultToSoundServer);
    nolk::test::ScopedEnvironmentVariable alsaConfiguration { "ALSA_CONFIG_PATH",
                                                              folder.file("alsa.conf").getFullPathName().toStdString() };
    nolk::test::ScopedEnvironmentVariable noJackServer { "JACK_DEFAULT_SERVER", "nolk-bench-no-such-server" };
    DeviceRig devices { serverProblem(server, configured) };
};

void reopenOnJackDummy(benchmark::State& state)
{
    JackRig rig;
    if (!rig.devices.problem.empty())
    {
        state.SkipWithError(rig.devices.problem.c_str());
        return;
    }
    double longest = 0.0;
    bool inputsOpen = false;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const auto error = inputsOpen ? rig.devices.coordinator.setInputChannelsActive(false)
                                      : rig.devices.coordinator.setInputChannelsActiveRange(2);
        const double took = millisecondsSince(start);
        state.SetIterationTime(took / 1000.0);
        longest = std::max(longest, took);
        inputsOpen = !inputsOpen;
        if (error.isNotEmpty() || !rig.devices.plays())
        {
            state.SkipWithError(error.isNotEmpty() ? error.toRawUTF8() : "the reopened device does not play");
            return;
        }
    }
    state.counters["longestMs"] = longest;
}

void recoveryOnJackDummy(benchmark::State& state)
{
    JackRig rig;
    if (!rig.devices.problem.empty())
    {
        state.SkipWithError(rig.devices.problem.c_str());
        return;
    }
    double longest = 0.0;
    for (auto _ : state)
    {
        if (!rig.server.kill() || !rig.server.restart() || !rig.pollUntilConnected())
        {
            state.SkipWithError("the server did not come back");
            return;
        }
        if (!rig.devices.timedRecovery(state, longest))
            return;
    }
    state.counters["longestMs"] = longest;
}

void recoveryOnSoundServer(benchmark::State& state)
{
    SoundServerRig rig;
    if (!rig.devices.problem.empty() || rig.alsaType() == nullptr)
    {
        state.SkipWithError(rig.devices.problem.empty() ? "the device is not ALSA's" : rig.devices.problem.c_str());
        return;
    }
    double longest = 0.0;
    double longestLook = 0.0;
    for (auto _ : state)
    {
        if (!rig.server.kill() || !rig.server.restart())
        {
            state.SkipWithError("the sound server did not come back");
            return;
        }
        const auto look = rig.pollUntilBack();
        if (!look)
        {
            state.SkipWithError("the ALSA type never told that its device opens again");
            return;
        }
        longestLook = std::max(longestLook, *look);
        if (!rig.devices.timedRecovery(state, longest))
            return;
    }
    state.counters["longestMs"] = longest;
    state.counters["longestLookMs"] = longestLook;
}

} // namespace

BENCHMARK(reopenOnJackDummy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(recoveryOnJackDummy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(recoveryOnSoundServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
