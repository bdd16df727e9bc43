// The watched ALSA type: the PCMs that play into a JACK server are no devices (read from an ALSA
// configuration of the test's own), and a device whose thread fell silent (as the framework's ALSA
// device's does when the sound server behind it goes) is reported at once, closed apart without
// holding the caller, and its return is told once a device of its names opens again.
#include "audio/devices/WatchedAlsaDeviceType.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nolk::audio::test
{
namespace
{
using namespace std::chrono_literals;
using nolk::test::waitUntil;

// A device whose thread calls back every 5 ms until its server goes; its close then waits, as the
// framework's ALSA device waits for its last write.
class ServerBoundDevice final : public juce::AudioIODevice
{
public:
    ServerBoundDevice(const juce::String& name, bool serverUp) : juce::AudioIODevice(name, "ALSA"), reachable(serverUp) {}
    ~ServerBoundDevice() override { close(); }

    std::atomic<bool>* serverGone = nullptr;

    juce::StringArray getOutputChannelNames() override { return reachable ? juce::StringArray { "1", "2" } : juce::StringArray(); }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = reachable;
        return opened ? juce::String() : juce::String("no server");
    }
    void close() override
    {
        stop();
        if (opened && serverGone != nullptr && serverGone->load())
            std::this_thread::sleep_for(1s);
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        stop();
        if (callback == nullptr)
            return;
        callback->audioDeviceAboutToStart(this);
        running = true;
        thread = std::thread([this, callback] {
            float left[256] {}, right[256] {};
            float* outputs[] { left, right };
            while (running.load())
            {
                if (serverGone == nullptr || !serverGone->load())
                    callback->audioDeviceIOCallbackWithContext(nullptr, 0, outputs, 2, 256, {});
                std::this_thread::sleep_for(5ms);
            }
            callback->audioDeviceStopped();
        });
    }
    void stop() override
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    bool isPlaying() override { return thread.joinable(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger(3); }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const bool reachable;
    bool opened = false;
    std::atomic<bool> running { false };
    std::thread thread;
};

class ServerBoundType final : public juce::AudioIODeviceType
{
public:
    explicit ServerBoundType(std::atomic<bool>& goneToUse) : juce::AudioIODeviceType("ALSA"), gone(goneToUse) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool input) const override { return input ? juce::StringArray() : juce::StringArray("Out"); }
    int getDefaultDeviceIndex(bool input) const override { return input ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool input) const override
    {
        return device != nullptr && !input ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String&) override
    {
        auto* device = new ServerBoundDevice(output, !gone.load());
        device->serverGone = &gone;
        return device;
    }

private:
    std::atomic<bool>& gone;
};

class CountingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override { startedWith = device; }
    void audioDeviceStopped() override { stops.fetch_add(1); }
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        blocks.fetch_add(1);
    }
    std::atomic<int> blocks { 0 };
    std::atomic<int> stops { 0 };
    juce::AudioIODevice* startedWith = nullptr;
};

class ListenerCount final : public juce::AudioIODeviceType::Listener
{
public:
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

bool pollUntilTold(WatchedAlsaDeviceType& type, ListenerCount& listener, std::chrono::milliseconds limit)
{
    const int before = listener.changes;
    return waitUntil(
        [&] {
            type.poll();
            return listener.changes > before;
        },
        limit);
}

TEST(WatchedAlsaDeviceTypeTest, ADeviceThatFellSilentIsToldClosedApartAndItsReturnIsToldToo)
{
    std::atomic<bool> serverGone { false };
    WatchedAlsaDeviceType type(std::make_unique<ServerBoundType>(serverGone));
    ListenerCount listener;
    type.addListener(&listener);
    type.scanForDevices();
    ASSERT_EQ(type.getDeviceNames(false), juce::StringArray("Out"));
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice("Out", {}));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(type.getIndexOfDevice(device.get(), false), 0);
    ASSERT_EQ(device->open({}, juce::BigInteger(3), 48000.0, 256), "");
    CountingCallback callback;
    device->start(&callback);
    EXPECT_EQ(callback.startedWith, device.get()) << "the callback is given the watched device";
    ASSERT_TRUE(waitUntil([&] { return callback.blocks.load() > 10; }, 10s));
    EXPECT_FALSE(pollUntilTold(type, listener, 500ms)) << "a device that calls back is no news";

    serverGone = true;
    ASSERT_TRUE(pollUntilTold(type, listener, 5s)) << "the silent device was not told";
    EXPECT_FALSE(device->isOpen());

    // The manager stops and closes it on the message thread; the wait of its close is elsewhere.
    device->stop();
    const auto closing = std::chrono::steady_clock::now();
    device->close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 100ms);
    EXPECT_NE(device->open({}, juce::BigInteger(3), 48000.0, 256), "") << "a device closed apart does not open again";
    device.reset();

    // Asked every half second while nothing opens; told once a device of the same names opens.
    EXPECT_FALSE(pollUntilTold(type, listener, 1200ms));
    serverGone = false;
    ASSERT_TRUE(pollUntilTold(type, listener, 3s)) << "the return was not told";
    type.removeListener(&listener);
}

// Closed without a stop first and freed at once, as when its type lets go of it: the callback
// is told it stopped before the close returns, once, and the slow close apart that goes on
// after the wrapper is gone calls nothing of it.
TEST(WatchedAlsaDeviceTypeTest, AStalledDeviceClosedWithoutAStopIsToldStoppedOnceBeforeItGoes)
{
    std::atomic<bool> serverGone { false };
    WatchedAlsaDeviceType type(std::make_unique<ServerBoundType>(serverGone));
    ListenerCount listener;
    type.addListener(&listener);
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device(type.createDevice("Out", {}));
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->open({}, juce::BigInteger(3), 48000.0, 256), "");
    CountingCallback callback;
    device->start(&callback);
    ASSERT_TRUE(waitUntil([&] { return callback.blocks.load() > 10; }, 10s));
    serverGone = true;
    ASSERT_TRUE(pollUntilTold(type, listener, 5s)) << "the silent device was not told";

    const auto closing = std::chrono::steady_clock::now();
    device->close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 100ms);
    EXPECT_EQ(callback.stops.load(), 1) << "not told it stopped by the close";
    device.reset();
    // The close apart takes a second; what must not happen is a call after it.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(callback.stops.load(), 1);
    type.removeListener(&listener);
}

// The ALSA configuration of a desktop with JACK: a bridge PCM into JACK and one that plays through
// it are hidden; others stay.
TEST(WatchedAlsaDeviceTypeTest, PcmsThatPlayIntoJackAreNoDevices)
{
    nolk::test::TemporaryFolder folder;
    const auto configuration = folder.file("alsa.conf");
    ASSERT_TRUE(configuration.replaceWithText(R"alsa(pcm.jackbridge {
    type jack
    playback_ports { 0 system:playback_1 1 system:playback_2 }
    hint.description "Bridge into JACK"
}
pcm.throughjack {
    type plug
    slave.pcm "jackbridge"
    hint.description "Plug into the bridge"
}
pcm.silence {
    type null
    hint.description "Silence"
}
)alsa"));
    const nolk::test::ScopedEnvironmentVariable alsa("ALSA_CONFIG_PATH", configuration.getFullPathName().toStdString());
    std::unique_ptr<juce::AudioIODeviceType> framework(juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE(framework, nullptr);
    framework->scanForDevices();
    ASSERT_TRUE(framework->getDeviceNames(false).contains("Bridge into JACK")) << "the framework lists it";

    WatchedAlsaDeviceType type { std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_ALSA()) };
    type.scanForDevices();
    const auto names = type.getDeviceNames(false);
    EXPECT_TRUE(names.contains("Silence")) << names.joinIntoString(", ");
    EXPECT_FALSE(names.contains("Bridge into JACK"));
    EXPECT_FALSE(names.contains("Plug into the bridge"));
    EXPECT_EQ(type.createDevice("Bridge into JACK", {}), nullptr);
}

} // namespace
} // namespace nolk::audio::test
