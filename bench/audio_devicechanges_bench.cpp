// How long the message thread is held by the device changes the application makes on a JACK
// dummy server of its own (64 frames at 48 kHz): a reopen (the inputs an armed track needs, opened
// and closed again through the coordinator) and a recovery after the server was killed and started
// again (the time of the coordinator's recovery call once the server answers). Each iteration's
// time is the call's; the longest is reported as "longestMs". The client library's waits (the
// open, the activation, the connections, the close) run on the connection's worker, so neither
// call waits for the server.

#include "audio/devices/JackDeviceType.h"
#include "audio/devices/JackServerConnection.h"
#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "audio/devices/SystemAudioDeviceManager.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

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

struct JackRig
{
    JackRig()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Device Changes Bench";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        properties.setStorageParameters(options);
        if (!server.isRunning())
        {
            problem = server.problem();
            return;
        }
        problem = coordinator.initialiseAudioDevice(0, 2, true).toStdString();
        if (problem.empty() && !coordinator.settings().deviceRuns())
            problem = "no device runs";
        deviceManager.addAudioCallback(&callback);
    }

    ~JackRig()
    {
        deviceManager.removeAudioCallback(&callback);
        deviceManager.closeAudioDevice();
    }

    // As the type's timer does while the message loop runs: looks until the connection is ready.
    bool pollUntilConnected()
    {
        auto* type = dynamic_cast<nolk::audio::JackDeviceType*>(deviceManager.getAvailableDeviceTypes()[0]);
        return type != nullptr && nolk::test::waitUntil(
                                      [&] {
                                          type->poll();
                                          return nolk::audio::JackServerConnection::ready() != nullptr;
                                      },
                                      60s);
    }

    bool plays()
    {
        const int before = callback.blocks.load();
        return nolk::test::waitUntil([&] { return callback.blocks.load() > before + 4; }, 30s);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::JackTestServer server { 64 };
    nolk::test::ScopedEnvironmentVariable serverName { "JACK_DEFAULT_SERVER", server.name() };
    nolk::test::TemporaryFolder folder;
    juce::ApplicationProperties properties;
    nolk::audio::SystemAudioDeviceManager deviceManager;
    nolk::audio::SafeAudioDeviceCoordinator coordinator { properties, deviceManager };
    CountingCallback callback;
    std::string problem;
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void reopenOnJackDummy(benchmark::State& state)
{
    JackRig rig;
    if (!rig.problem.empty())
    {
        state.SkipWithError(rig.problem.c_str());
        return;
    }
    double longest = 0.0;
    bool inputsOpen = false;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const auto error = inputsOpen ? rig.coordinator.setInputChannelsActive(false)
                                      : rig.coordinator.setInputChannelsActiveRange(2);
        const double took = millisecondsSince(start);
        state.SetIterationTime(took / 1000.0);
        longest = std::max(longest, took);
        inputsOpen = !inputsOpen;
        if (error.isNotEmpty() || !rig.plays())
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
    if (!rig.problem.empty())
    {
        state.SkipWithError(rig.problem.c_str());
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
        const auto start = Clock::now();
        const auto error = rig.coordinator.recoverFromStoredSettings("bench", true);
        const double took = millisecondsSince(start);
        state.SetIterationTime(took / 1000.0);
        longest = std::max(longest, took);
        if (error.isNotEmpty() || !rig.plays())
        {
            state.SkipWithError(error.isNotEmpty() ? error.toRawUTF8() : "the recovered device does not play");
            return;
        }
    }
    state.counters["longestMs"] = longest;
}

} // namespace

BENCHMARK(reopenOnJackDummy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(recoveryOnJackDummy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
