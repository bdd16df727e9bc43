// Cost of the device settings' queries that the settings pages run whenever they refresh: the
// whole snapshot, and the buffer sizes with those other device types offer (cache hit and
// miss), over three fake device types of 20 devices each and over a JACK dummy server.
// Reports microseconds per call and temporary devices opened per call.

#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/FakeAudioIODeviceType.h"
#include "tests/support/FakeMidiDevicePorts.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using nolk::audio::GlobalAudioMidiDeviceSettingsController;
using nolk::test::FakeAudioIODeviceType;

constexpr int typeCount = 3;
constexpr int devicesPerType = 20;

// The same 20 interfaces, named the way each driver model names them.
juce::String deviceName(int type, int device)
{
    // The offset of 100 keeps every number at three digits: devices 0 to 19 become "Interface 100"
    // to "Interface 119".
    const juce::String base = "Interface " + juce::String(device + 100);
    // Device 0 is "Interface 100" for type 0, "INTERFACE 100 (USB)" for type 1 and "Interface 100
    // [model C]" for type 2, so no name is spelled alike under two types.
    if (type == 1)
        return base.toUpperCase() + " (USB)";
    if (type == 2)
        return base + " [model C]";
    return base;
}

// Member order matters: the controller is built from the properties, the device manager and the
// MIDI ports, so it comes last and is destroyed first, while the JUCE initialiser outlives
// everything else here.
struct Rig
{
    // The body runs after the controller is constructed, so the storage location is set only then.
    // It lies inside the temporary folder, which keeps the bench away from a user's real settings.
    Rig()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Device Settings Bench";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        properties.setStorageParameters(options);
    }

    // Closes the device while all the members still exist.
    ~Rig() { deviceManager.closeAudioDevice(); }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager deviceManager;
    nolk::test::FakeMidiDevicePorts midiPorts;
    GlobalAudioMidiDeviceSettingsController controller { properties, deviceManager, &midiPorts };
};

struct FakeRig : Rig
{
    FakeRig()
    {
        // Only 256 is offered by more than one type (0 and 1); type 2 shares no size with the
        // others.
        const juce::Array<int> sizes[typeCount] = { { 256, 512 }, { 64, 128, 256 }, { 32, 1024 } };
        for (int type = 0; type < typeCount; ++type)
        {
            std::vector<nolk::test::FakeScriptedDevice> devices;
            for (int device = 0; device < devicesPerType; ++device)
            {
                nolk::test::FakeScriptedDevice scripted;
                scripted.name = deviceName(type, device);
                scripted.inputChannelNames = nolk::test::numberedChannelNames("In", 8);
                scripted.outputChannelNames = nolk::test::numberedChannelNames("Out", 8);
                scripted.bufferSizes = sizes[type];
                scripted.defaultBufferSize = sizes[type][0];
                devices.push_back(scripted);
            }
            auto fake = std::make_unique<FakeAudioIODeviceType>("Model " + juce::String(type), std::move(devices));
            // The plain pointer is taken before the move hands ownership to the device manager; it
            // stays usable for counting as long as the manager keeps the type.
            types.push_back(fake.get());
            deviceManager.addAudioDeviceType(std::move(fake));
        }
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        // Opens "Interface 119", the last device of type 0. The input name stays empty, so no
        // input is opened.
        setup.outputDeviceName = deviceName(0, devicesPerType - 1);
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.setRange(0, 2, true);
        // The call returns an error text, so an empty one means the device opened.
        ok = deviceManager.setAudioDeviceSetup(setup, true).isEmpty();
    }

    // A running total since the types were made, which includes devices created during setup;
    // callers need the difference of two readings.
    int devicesCreated() const
    {
        int created = 0;
        for (auto* type : types)
            created += type->devicesCreated();
        return created;
    }

    std::vector<FakeAudioIODeviceType*> types;
    bool ok = false;
};

template <typename Query>
void runFake(benchmark::State& state, Query&& query)
{
    FakeRig rig;
    if (!rig.ok)
    {
        state.SkipWithError("the fake device did not open");
        return;
    }
    // Read after the rig has opened its own device, so that one is not charged to the queries.
    const int before = rig.devicesCreated();
    for (auto _ : state)
        query(rig.controller);
    // The library divides the difference by the iteration count: 120 devices over 60 iterations
    // shows as 2.
    state.counters["temporaryDevicesPerCall"] =
        benchmark::Counter(rig.devicesCreated() - before, benchmark::Counter::kAvgIterations);
}

void snapshotOverFakeTypes(benchmark::State& state)
{
    runFake(state, [](auto& controller) { benchmark::DoNotOptimize(controller.snapshot()); });
}

void bufferSizesCacheHitOverFakeTypes(benchmark::State& state)
{
    // One controller serves the whole loop and nothing clears its cache between calls, so what one
    // call stores can answer the next.
    runFake(state, [](auto& controller) { benchmark::DoNotOptimize(controller.availableBufferSizes(true)); });
}

void bufferSizesCacheMissOverFakeTypes(benchmark::State& state)
{
    runFake(state, [](auto& controller) {
        // Clearing happens inside the timed loop, so its own cost is part of the figure.
        controller.clearCompatibleBufferSizeCache();
        benchmark::DoNotOptimize(controller.availableBufferSizes(true));
    });
}

template <typename Query>
void runJack(benchmark::State& state, Query&& query)
{
    nolk::test::JackTestServer server(256);
    if (!server.isRunning())
    {
        state.SkipWithError(server.problem().c_str());
        return;
    }
    // Set before the rig exists, because the JACK client library reads this variable when a client
    // opens. Destruction runs in reverse: the rig closes its device first, then the variable's
    // scope ends, then the server goes.
    nolk::test::ScopedEnvironmentVariable serverName("JACK_DEFAULT_SERVER", server.name());
    Rig rig;
    rig.deviceManager.addAudioDeviceType(
        std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    // JACK's client name for the server's own hardware ports, which the dummy driver provides too.
    setup.outputDeviceName = "system";
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.setRange(0, 2, true);
    if (const auto error = rig.deviceManager.setAudioDeviceSetup(setup, true); error.isNotEmpty())
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    // JACK's devices cannot be counted from outside: with the output open and the input closed,
    // each input channel-name lookup opens one temporary JACK client (two per snapshot).
    for (auto _ : state)
        query(rig.controller);
}

void snapshotOnJackDummy(benchmark::State& state)
{
    runJack(state, [](auto& controller) { benchmark::DoNotOptimize(controller.snapshot()); });
}

void bufferSizesOnJackDummy(benchmark::State& state)
{
    runJack(state, [](auto& controller) {
        controller.clearCompatibleBufferSizeCache();
        benchmark::DoNotOptimize(controller.availableBufferSizes(true));
    });
}

} // namespace

BENCHMARK(snapshotOverFakeTypes)->Unit(benchmark::kMicrosecond);
BENCHMARK(bufferSizesCacheHitOverFakeTypes)->Unit(benchmark::kMicrosecond);
BENCHMARK(bufferSizesCacheMissOverFakeTypes)->Unit(benchmark::kMicrosecond);
// A fixed count makes the library run the function once instead of repeating it to find a count,
// which would start another server each time.
BENCHMARK(snapshotOnJackDummy)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(bufferSizesOnJackDummy)->Unit(benchmark::kMicrosecond)->Iterations(200);
