// The JACK device on a private JACK server of the test's own (the dummy back end, paced at real
// time): it plays into a probe client, survives its server being killed, and plays again once the
// server is back, whether the same device object is opened again or a new one is made after a
// scan; a client that cannot be trusted is replaced with the patch kept; a period change is
// followed. The client library frees every client still open on a dead server as soon as the
// process opens another one, so a device that kept its dead client crashes here on the next open.
// A block that takes seconds (a starved thread) outlives neither the stream nor the callback it
// runs in.
#include "audio/devices/JackAudioDevice.h"
#include "audio/devices/JackDeviceType.h"
#include "audio/devices/JackLibraryThreads.h"
#include "audio/devices/SystemAudioDeviceManager.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/MallocCounter.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace nolk::audio::test
{
namespace
{
using namespace std::chrono_literals;
using nolk::test::JackProbeClient;
using nolk::test::JackTestServer;
using nolk::test::waitUntil;

// A 440 Hz tone at half scale on every output, counting what the device tells it. It notes a
// block that arrives while it is stopped.
class ToneCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override
    {
        rate = device->getCurrentSampleRate();
        running = true;
        starts.fetch_add(1);
    }
    void audioDeviceStopped() override
    {
        running = false;
        stops.fetch_add(1);
    }
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int outputCount, int samples,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        if (!running.load())
            blocksWhileStopped.fetch_add(1);
        for (int sample = 0; sample < samples; ++sample)
        {
            const auto value = 0.5f * static_cast<float>(std::sin(phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / rate;
            for (int channel = 0; channel < outputCount; ++channel)
                outputs[channel][sample] = value;
        }
        lastBlockSize.store(samples);
        blocks.fetch_add(1);
    }

    std::atomic<int> starts { 0 }, stops { 0 }, blocks { 0 }, blocksWhileStopped { 0 }, lastBlockSize { 0 };

private:
    std::atomic<bool> running { false };
    double rate = 48000.0;
    double phase = 0.0;
};

// What a block that sleeps tells the test, kept by the test: the objects it happens in may be
// gone when it is looked at.
struct SleepingBlock
{
    std::chrono::milliseconds length { 3000 };
    std::atomic<bool> sleepNext { false };
    std::atomic<bool> sleeping { false };
    std::atomic<int> blocks { 0 };
    // Set by a stop that came while the block slept.
    std::atomic<bool> stoppedWhileSleeping { false };

    // In the block: the one asked for sleeps, as a thread the system does not run for seconds.
    void run()
    {
        blocks.fetch_add(1);
        if (!sleepNext.exchange(false))
            return;
        sleeping = true;
        std::this_thread::sleep_for(length);
        sleeping = false;
    }
    bool sleepInTheNextBlock()
    {
        sleepNext = true;
        return waitUntil([&] { return sleeping.load(); }, 30s);
    }
};

// A stream of the connection's own whose blocks may sleep, counting them in itself too.
class SleepingStream final : public JackServerConnection::Stream
{
public:
    explicit SleepingStream(SleepingBlock& blockToUse) : block(blockToUse) {}
    void process(jack_nframes_t) noexcept override
    {
        block.run();
        ++blocksHere; // after the sleep: a stream freed meanwhile is written to here
    }
    void serverLost() noexcept override {}

private:
    SleepingBlock& block;
    std::int64_t blocksHere = 0;
};

// The engine as the device calls it, behind a block that may sleep: the engine is used after the
// sleep, so one freed meanwhile is used after it was freed.
class SleepingEngineCallback final : public juce::AudioIODeviceCallback
{
public:
    explicit SleepingEngineCallback(SleepingBlock& blockToUse) : block(blockToUse) {}
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override { engine->audioDeviceAboutToStart(device); }
    void audioDeviceStopped() override
    {
        if (block.sleeping.load())
            block.stoppedWhileSleeping = true;
        engine->audioDeviceStopped();
        stops.fetch_add(1);
    }
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int inputCount, float* const* outputs,
                                          int outputCount, int samples,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        block.run();
        engine->audioDeviceIOCallbackWithContext(inputs, inputCount, outputs, outputCount, samples, context);
    }

    std::atomic<int> stops { 0 };

private:
    SleepingBlock& block;
    std::unique_ptr<PadAuditionEngine> engine = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
};

// Runs `job` on the connections' worker and waits for it.
bool runOnWorker(JackServerConnection& connection, std::function<void(JackServerConnection&)> job)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    connection.post([job = std::move(job), done](JackServerConnection& on) {
        job(on);
        done->store(true);
    });
    return waitUntil([&] { return done->load(); }, 60s);
}

class DeviceListListener final : public juce::AudioIODeviceType::Listener
{
public:
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

class JackAudioDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!jack.isRunning())
            GTEST_SKIP() << jack.problem();
    }

    // The connection opens in the background: scanned until the server's sound card shows.
    static bool listsSystem(JackDeviceType& type)
    {
        return waitUntil(
            [&] {
                type.scanForDevices();
                return type.getDeviceNames(false).contains("system");
            },
            30s);
    }

    // The stereo pair "system" offers, opened and started with the tone; the activation runs in
    // the background, so it waits for the tone's first blocks.
    juce::String openAndStart(juce::AudioIODevice& device)
    {
        juce::BigInteger stereo;
        stereo.setRange(0, 2, true);
        const auto error = device.open({}, stereo, 48000.0, 256);
        if (error.isNotEmpty())
            return error;
        const auto blocksBefore = tone.blocks.load();
        device.start(&tone);
        if (!waitUntil([&] { return tone.blocks.load() > blocksBefore; }, 30s))
            return "no block came";
        return {};
    }

    // A device of `type` (scanned first) on "system", opened and started with the tone; none
    // when it does not open.
    std::unique_ptr<juce::AudioIODevice> startedSystemDevice(JackDeviceType& type)
    {
        if (!listsSystem(type))
            return nullptr;
        std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
        if (device == nullptr || openAndStart(*device).isNotEmpty())
            return nullptr;
        return device;
    }

    // Whether a probe opened now hears the device's tone; `connect` connects it first.
    ::testing::AssertionResult probeHearsTheTone(bool connect = true)
    {
        probe = std::make_unique<JackProbeClient>();
        if (!probe->isOpen())
            return ::testing::AssertionFailure() << probe->problem();
        for (int channel = 0; connect && channel < 2; ++channel)
        {
            const juce::String output = juce::String(JackAudioDevice::clientName) + ":out_" + juce::String(channel + 1);
            if (!waitUntil([&] { return probe->connectFrom(output, channel); }, 30s))
                return ::testing::AssertionFailure() << output << " does not connect to the probe";
        }
        return probeHearsItAgain();
    }

    ::testing::AssertionResult probeHearsItAgain()
    {
        probe->resetPeak();
        if (!waitUntil([&] { return probe->peak() > 0.4f; }, 30s))
            return ::testing::AssertionFailure() << "the probe hears only " << probe->peak();
        return ::testing::AssertionSuccess();
    }

    // Polls the type until it told its listeners something, at most `limit`.
    static bool pollUntilTold(JackDeviceType& type, DeviceListListener& listener, std::chrono::milliseconds limit = 30s)
    {
        const auto changes = listener.changes;
        return waitUntil(
            [&] {
                type.poll();
                return listener.changes > changes;
            },
            limit);
    }

    JackTestServer jack { 256 };
    nolk::test::ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", jack.name() };
    ToneCallback tone;
    std::unique_ptr<JackProbeClient> probe;
};

TEST_F(JackAudioDeviceTest, OpensTheServersSoundCardAsTheFrameworksDeviceDid)
{
    JackDeviceType type;
    ASSERT_TRUE(listsSystem(type)) << type.getDeviceNames(false).joinIntoString(", ");
    EXPECT_EQ(type.getDefaultDeviceIndex(false), type.getDeviceNames(false).indexOf("system"));
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getTypeName(), "JACK");
    EXPECT_EQ(device->getName(), "system");
    EXPECT_EQ(type.getIndexOfDevice(device.get(), false), type.getDeviceNames(false).indexOf("system"));
    EXPECT_EQ(device->getOutputChannelNames(), juce::StringArray({ "playback_1", "playback_2" }));
    EXPECT_EQ(device->getAvailableSampleRates(), juce::Array<double>({ 48000.0 }));
    EXPECT_EQ(device->getAvailableBufferSizes(), juce::Array<int>({ 256 }));

    ASSERT_EQ(openAndStart(*device), "");
    EXPECT_TRUE(device->isPlaying());
    EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_TRUE(waitUntil([&] { return jack.isConnected("Nolk Studio:out_1", "system:playback_1"); }, 30s));
    EXPECT_TRUE(jack.isConnected("Nolk Studio:out_2", "system:playback_2"));
    EXPECT_GE(device->getOutputLatencyInSamples(), 256) << "the dummy card's period at least";
    EXPECT_GE(device->getXRunCount(), 0);
    EXPECT_TRUE(probeHearsTheTone());

    // Our own client is none of the devices.
    type.scanForDevices();
    EXPECT_FALSE(type.getDeviceNames(false).contains(JackAudioDevice::clientName));
    EXPECT_FALSE(type.getDeviceNames(true).contains(JackAudioDevice::clientName));
}

// The settings read the channel names of devices the application has not opened (the inputs of
// an output-only device) often; a device made for them would be a second client of the server.
TEST_F(JackAudioDeviceTest, TheTypeReadsADevicesChannelNamesWithoutMakingADevice)
{
    JackDeviceType type;
    ASSERT_TRUE(listsSystem(type));
    EXPECT_EQ(type.channelNames("system", true), juce::StringArray({ "capture_1", "capture_2" }));
    EXPECT_EQ(type.channelNames("system", false), juce::StringArray({ "playback_1", "playback_2" }));
    EXPECT_TRUE(type.channelNames("no such client", false).isEmpty());
    EXPECT_FALSE(jack.portsWithConnections().joinIntoString("\n").contains(JackAudioDevice::clientName));

    std::unique_ptr<juce::AudioIODevice> device(type.createDevice({}, "system"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(type.channelNames("system", true), device->getInputChannelNames()) << "as the device names them";
}

// The settings file stores the type's name, so ours carries the framework's, in its place. A
// running server is found by the manager's first scan, without waiting for the type's poll.
TEST_F(JackAudioDeviceTest, TheApplicationsDeviceManagerOpensOurJackTypeInPlaceOfTheFrameworks)
{
    SystemAudioDeviceManager manager;
    juce::StringArray typeNames;
    int jackTypes = 0;
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        typeNames.add(type->getTypeName());
        if (type->getTypeName() == "JACK")
        {
            ++jackTypes;
            EXPECT_NE(dynamic_cast<JackDeviceType*>(type), nullptr) << "the framework's JACK type is offered";
        }
    }
    EXPECT_EQ(jackTypes, 1) << typeNames.joinIntoString(", ");

    manager.setCurrentAudioDeviceType("JACK", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "system";
    setup.inputDeviceName = {};
    EXPECT_EQ(manager.setAudioDeviceSetup(setup, true), "");
    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(dynamic_cast<JackAudioDevice*>(device), nullptr);
    EXPECT_EQ(device->getName(), "system");
    EXPECT_TRUE(device->isOpen());
    manager.closeAudioDevice();
}

// The process thread is marked as rendering, so anything its blocks allocate is counted.
TEST_F(JackAudioDeviceTest, BlocksAllocateNothingAndNoneArrivesAfterAStop)
{
    JackDeviceType type;
    ASSERT_TRUE(listsSystem(type));
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
    ASSERT_NE(device, nullptr);
    const auto allocations = nolk::test::AllocationCounter::allocationsWhileRendering();
    const auto mallocs = nolk::test::MallocCounter::allocationsWhileRendering();
    ASSERT_EQ(openAndStart(*device), "");
    for (int round = 0; round < 20; ++round)
    {
        const auto before = tone.blocks.load();
        ASSERT_TRUE(waitUntil([&] { return tone.blocks.load() > before + 2; }, 10s));
        device->stop();
        const auto blocksAtStop = tone.blocks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4));
        EXPECT_EQ(tone.blocks.load(), blocksAtStop) << "a block ran after stop() returned, round " << round;
        device->start(&tone);
    }
    EXPECT_EQ(tone.blocksWhileStopped.load(), 0);
    EXPECT_EQ(tone.starts.load(), 21);
    EXPECT_EQ(tone.stops.load(), 20);
    EXPECT_EQ(nolk::test::AllocationCounter::allocationsWhileRendering(), allocations);
    EXPECT_EQ(nolk::test::MallocCounter::allocationsWhileRendering(), mallocs);
}

// Both ways the device manager brings a device back: the same object opened again (its last
// device restarted) and a new device made after a scan, while the dead one still exists.
TEST_F(JackAudioDeviceTest, AfterItsServerIsKilledAndBackTheDevicePlaysAgain)
{
    for (const bool sameObject : { true, false })
    {
        SCOPED_TRACE(sameObject ? "the same device opened again" : "a new device after a scan");
        JackDeviceType type;
        DeviceListListener listener;
        type.addListener(&listener);
        auto device = startedSystemDevice(type);
        ASSERT_NE(device, nullptr);

        for (int cycle = 0; cycle < 5; ++cycle)
        {
            SCOPED_TRACE("cycle " + std::to_string(cycle));
            ASSERT_TRUE(probeHearsTheTone());
            probe.reset();
            const auto stopsBefore = tone.stops.load();

            ASSERT_TRUE(jack.kill());
            ASSERT_TRUE(waitUntil([&] { return !device->isOpen(); }, 10s)) << "the device never noticed";
            EXPECT_FALSE(device->isPlaying());
            EXPECT_EQ(device->getCurrentSampleRate(), 0.0);
            EXPECT_TRUE(waitUntil([&] { return tone.stops.load() == stopsBefore + 1; }, 10s))
                << "the shutdown notice did not stop the callback once";
            // The listeners learn that the device is gone.
            ASSERT_TRUE(pollUntilTold(type, listener)) << "the server's death was not told";
            EXPECT_TRUE(type.getDeviceNames(false).isEmpty());
            if (sameObject)
            {
                EXPECT_NE(device->open({}, juce::BigInteger(3), 48000.0, 256), "") << "opened without a server";
            }

            ASSERT_TRUE(jack.restart()) << jack.problem();
            const auto changes = listener.changes;
            ASSERT_TRUE(pollUntilTold(type, listener)) << "the server's return was not told";
            EXPECT_EQ(listener.changes, changes + 1);
            EXPECT_TRUE(type.getDeviceNames(false).contains("system"));
            // A listener that let the news pass is reminded while no client is activated.
            if (cycle == 0)
            {
                ASSERT_TRUE(pollUntilTold(type, listener, 3s)) << "not reminded";
                EXPECT_EQ(listener.changes, changes + 2);
            }
            if (sameObject)
            {
                ASSERT_EQ(openAndStart(*device), "");
            }
            else
            {
                std::unique_ptr<juce::AudioIODevice> replacement(type.createDevice("system", {}));
                ASSERT_NE(replacement, nullptr);
                ASSERT_EQ(openAndStart(*replacement), "");
                device = std::move(replacement);
            }
            EXPECT_TRUE(device->isPlaying());
            EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
            const auto changesWhenOpen = listener.changes;
            EXPECT_FALSE(pollUntilTold(type, listener, cycle == 0 ? 1500ms : 0ms)) << "reminded after a device opened";
            EXPECT_EQ(listener.changes, changesWhenOpen);
        }
        ASSERT_TRUE(probeHearsTheTone());
        probe.reset();
        device.reset();
        EXPECT_EQ(tone.starts.load(), tone.stops.load());
        type.removeListener(&listener);
    }
}

// A client that cannot be trusted to be called is replaced by a fresh one: the device reports
// itself closed, the type tells its listeners once the new client is ready, and the device made
// then plays with its ports connected where the old client's were (the probe is not connected
// again by the test).
TEST_F(JackAudioDeviceTest, AStalledClientIsReplacedAndTheNewOneKeepsThePatch)
{
    JackDeviceType type;
    DeviceListListener listener;
    type.addListener(&listener);
    auto device = startedSystemDevice(type);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(probeHearsTheTone());

    JackServerConnection::ready()->markStalled();
    EXPECT_FALSE(device->isOpen());
    ASSERT_TRUE(pollUntilTold(type, listener)) << "the new client was not told";
    EXPECT_TRUE(type.getDeviceNames(false).contains("system")) << "the listing stays while the client is replaced";
    device.reset();
    std::unique_ptr<juce::AudioIODevice> replacement(type.createDevice("system", {}));
    ASSERT_NE(replacement, nullptr);
    ASSERT_EQ(openAndStart(*replacement), "");
    EXPECT_TRUE(probeHearsItAgain()) << "the probe's connections were not made again";
    replacement.reset();
    type.removeListener(&listener);
}

// The library starts a client's process thread as it activates the client, and gives up on a
// thread that does not run within its limit (a starved machine): the activation fails and the
// client is never called. Such a client is replaced at once, not left open and silent.
std::atomic<int> threadStartsToFail { 0 };

int failingThreadCreator(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument)
{
    if (threadStartsToFail.fetch_sub(1) > 0)
        return EAGAIN;
    return pthread_create(thread, attributes, routine, argument);
}

TEST_F(JackAudioDeviceTest, AClientWhoseActivationFailsIsReplacedAndItsSuccessorPlays)
{
    JackDeviceType type;
    DeviceListListener listener;
    type.addListener(&listener);
    ASSERT_TRUE(listsSystem(type));
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
    ASSERT_NE(device, nullptr);

    const auto activationsBefore = JackServerConnection::activations();
    threadStartsToFail = 1;
    jackLibrary().set_thread_creator(failingThreadCreator);
    juce::BigInteger stereo;
    stereo.setRange(0, 2, true);
    ASSERT_EQ(device->open({}, stereo, 48000.0, 256), "");
    device->start(&tone);
    EXPECT_TRUE(waitUntil([&] { return !device->isOpen(); }, 10s)) << "open and silent with a client never activated";
    EXPECT_EQ(JackServerConnection::activations(), activationsBefore);
    EXPECT_EQ(tone.blocks.load(), 0);
    EXPECT_LE(threadStartsToFail.load(), 0) << "no process thread was started";

    ASSERT_TRUE(pollUntilTold(type, listener)) << "the new client was not told";
    device.reset();
    std::unique_ptr<juce::AudioIODevice> replacement(type.createDevice("system", {}));
    ASSERT_NE(replacement, nullptr);
    ASSERT_EQ(openAndStart(*replacement), "");
    EXPECT_TRUE(probeHearsTheTone());
    replacement.reset();
    type.removeListener(&listener);
}

// The server's period changes while the device plays: the blocks come at the new size at once,
// the device reports it, and the type tells its listeners so that the application follows.
TEST_F(JackAudioDeviceTest, APeriodChangeIsFollowedWhileTheDevicePlays)
{
    JackDeviceType type;
    DeviceListListener listener;
    type.addListener(&listener);
    auto device = startedSystemDevice(type);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(jack.changePeriod(1024));
    ASSERT_TRUE(waitUntil([&] { return tone.lastBlockSize.load() == 1024; }, 30s)) << tone.lastBlockSize.load();
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 1024);
    EXPECT_EQ(device->getAvailableBufferSizes(), juce::Array<int>({ 1024 }));
    ASSERT_TRUE(pollUntilTold(type, listener)) << "the listeners were not told";
    EXPECT_TRUE(device->isPlaying());
    EXPECT_EQ(tone.stops.load(), 0) << "a new period needs no restart of the callback";
    EXPECT_TRUE(probeHearsTheTone());
    device.reset();
    type.removeListener(&listener);
}

// The connection takes its stream away while the stream's block sleeps longer than the worker
// waits for it: the worker goes on, and the stream is kept until its block has ended. Then a
// device plays through the connection again.
TEST_F(JackAudioDeviceTest, AStreamTakenAwayWhileItsBlockSleepsIsKeptUntilTheBlockEnds)
{
    JackDeviceType type;
    ASSERT_TRUE(listsSystem(type));
    auto connection = JackServerConnection::ready();
    ASSERT_NE(connection, nullptr);
    SleepingBlock block, other;
    auto sleepy = std::make_shared<SleepingStream>(block);
    const std::weak_ptr<SleepingStream> kept = sleepy;
    ASSERT_TRUE(runOnWorker(*connection, [stream = std::move(sleepy)](JackServerConnection& on) {
        on.attach(stream);
        on.activate();
    }));
    ASSERT_TRUE(waitUntil([&] { return block.blocks.load() > 2; }, 30s)) << "the stream gets no block";

    ASSERT_TRUE(block.sleepInTheNextBlock());
    ASSERT_TRUE(runOnWorker(*connection, [&other](JackServerConnection& on) {
        on.attach(std::make_shared<SleepingStream>(other));
    }));
    ASSERT_TRUE(block.sleeping.load()) << "the block ended before the worker went on: nothing was tested";
    EXPECT_FALSE(kept.expired()) << "the stream was freed while its block ran";
    ASSERT_TRUE(waitUntil([&] { return !block.sleeping.load(); }, 30s));
    ASSERT_TRUE(runOnWorker(*connection, [](JackServerConnection& on) {
        on.deactivate();
        on.detach();
    }));
    EXPECT_TRUE(kept.expired()) << "kept after its block ended";

    auto device = startedSystemDevice(type);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(probeHearsTheTone()) << "the device does not play again";
}

// A block sleeps longer than a stop used to wait for it, while the device is stopped or its
// server is killed: the callback (an engine) is told it stopped only once the block has ended,
// so the application may free it then, and a dead server's client is still closed. The device
// plays again afterwards.
TEST_F(JackAudioDeviceTest, ACallbackIsToldItStoppedOnlyOnceItsSleepingBlockHasEnded)
{
    for (const bool killed : { false, true })
    {
        SCOPED_TRACE(killed ? "the server killed" : "the device stopped");
        JackDeviceType type;
        ASSERT_TRUE(listsSystem(type));
        std::unique_ptr<juce::AudioIODevice> device(type.createDevice("system", {}));
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->open({}, juce::BigInteger(3), 48000.0, 256), "");
        SleepingBlock block;
        auto callback = std::make_unique<SleepingEngineCallback>(block);
        device->start(callback.get());
        ASSERT_TRUE(waitUntil([&] { return block.blocks.load() > 2; }, 30s)) << "the callback gets no block";

        const auto connection = JackServerConnection::ready();
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(block.sleepInTheNextBlock());
        if (killed)
        {
            ASSERT_TRUE(jack.kill());
            // The type lets the dead connection go at once, as its poll does: the close waits
            // while the block sleeps.
            ASSERT_TRUE(waitUntil([&] { return JackServerConnection::ready() != connection; }, 30s));
            ASSERT_TRUE(waitUntil([&] { return callback->stops.load() == 1; }, 30s)) << "never told it stopped";
            // Its notice thread was busy in our stop, not stuck: the dead server's client is closed
            // rather than left open.
            EXPECT_TRUE(waitUntil([&] { return connection->isClosed(); }, 30s));
        }
        else
        {
            device->stop();
            EXPECT_EQ(callback->stops.load(), 1);
        }
        EXPECT_FALSE(block.stoppedWhileSleeping.load()) << "told it stopped while its block ran";
        callback.reset();

        if (killed)
        {
            ASSERT_TRUE(jack.restart()) << jack.problem();
            ASSERT_TRUE(listsSystem(type));
        }
        ASSERT_EQ(openAndStart(*device), "");
        EXPECT_TRUE(probeHearsTheTone()) << "the device does not play again";
        probe.reset();
        device.reset();
    }
}

// What a client whose removal notice this process missed leaves: the library's table still maps
// its deleted wake-up word. Seen at two looks, the connection is replaced.
TEST_F(JackAudioDeviceTest, ALeftClientsWakeUpWordStillMappedReplacesTheConnection)
{
    JackDeviceType type;
    ASSERT_TRUE(listsSystem(type));
    auto connection = JackServerConnection::ready();
    ASSERT_NE(connection, nullptr);
    const auto check = [&] {
        std::atomic<bool> done { false };
        connection->post([&done](JackServerConnection& on) {
            on.checkWakeUpWords();
            done = true;
        });
        return waitUntil([&] { return done.load(); }, 10s);
    };
    ASSERT_TRUE(check());
    EXPECT_TRUE(connection->isUsable()) << "nothing stale is mapped";

    const std::string name = "/jack_sem.nolk_test_" + std::to_string(getpid());
    const int file = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, 64), 0);
    void* word = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    ASSERT_NE(word, MAP_FAILED);
    shm_unlink(name.c_str());
    ASSERT_TRUE(check());
    EXPECT_TRUE(connection->isUsable()) << "a client leaving is seen once, before its notice arrives";
    ASSERT_TRUE(check());
    EXPECT_EQ(connection->state(), JackServerConnection::State::stalled);
    munmap(word, 64);
    close(file);
}

// A client that left while ours opened: its removal notice was ignored, so its deleted word is
// mapped from the open on. No connection is handed out while it stays; one is once it is gone.
TEST_F(JackAudioDeviceTest, AConnectionOpenedWhileALeftClientsWordIsMappedIsNeverHandedOut)
{
    const std::string name = "/jack_sem.nolk_test_open_" + std::to_string(getpid());
    const int file = shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, 64), 0);
    void* word = mmap(nullptr, 64, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    ASSERT_NE(word, MAP_FAILED);
    shm_unlink(name.c_str());

    JackDeviceType type;
    EXPECT_FALSE(waitUntil([] { return JackServerConnection::ready() != nullptr; }, 3s))
        << "handed out with a left client's word in its table";
    munmap(word, 64);
    close(file);
    EXPECT_TRUE(listsSystem(type)) << "no connection once the word is gone";
}

// A dead server's client is closed only once the library's notice thread of it has ended (it is
// cancelled by the close, and one cancelled inside a notice leaves the library locked for good).
// That thread must end by itself when the server goes, whether the server stops (and first sends
// its clients notices) or is killed, and the close after it must return.
TEST(JackLibraryThreadsTest, AClientsNoticeThreadEndsWhenItsServerGoesAndTheClientThenCloses)
{
    for (const bool stoppedGracefully : { true, false })
    {
        SCOPED_TRACE(stoppedGracefully ? "server stopped" : "server killed");
        auto jack = std::make_unique<JackTestServer>(256);
        if (!jack->isRunning())
            GTEST_SKIP() << jack->problem();
        const nolk::test::ScopedEnvironmentVariable server { "JACK_DEFAULT_SERVER", jack->name() };
        int noticeThread = JackLibraryThreads::none;
        jack_status_t status {};
        auto* client = JackLibraryThreads::openClient("Nolk Studio threads", JackNoStartServer, &status, noticeThread);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(noticeThread, JackLibraryThreads::none) << "the library's threads are not counted";
        // Other clients coming and going send it notices; it lives on.
        ASSERT_TRUE(JackProbeClient().isOpen());
        EXPECT_FALSE(JackLibraryThreads::hasEnded(noticeThread));

        if (stoppedGracefully)
            jack.reset();
        else
            ASSERT_TRUE(jack->kill());
        ASSERT_TRUE(waitUntil([&] { return JackLibraryThreads::hasEnded(noticeThread); }, 10s));

        // Shared, so that a close that never returns (the fault) leaves nothing dangling.
        auto closed = std::make_shared<std::atomic<bool>>(false);
        std::thread closer([client, closed] {
            jack_client_close(client);
            closed->store(true);
        });
        const bool returned = waitUntil([&] { return closed->load(); }, 10s);
        if (returned)
            closer.join();
        else
            closer.detach();
        EXPECT_TRUE(returned) << "jack_client_close did not return";
        JackLibraryThreads::forget(noticeThread);
    }
}

} // namespace
} // namespace nolk::audio::test
