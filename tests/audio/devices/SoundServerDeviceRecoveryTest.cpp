// A device that is a client of a sound server dies with its server, and its object cannot be
// revived: the recovery must make a new one with the same setup once the server is back.
#include "tests/audio/devices/DeviceSettingsFixture.h"

#include <chrono>
#include <memory>

namespace nolk::audio::test
{
namespace
{

// The server both the type and its devices talk to. Each server start is a new generation; a
// device belongs to the generation it was made in.
struct SoundServer
{
    bool running = true;
    int generation = 1;
    void kill() { running = false; }
    void start()
    {
        running = true;
        ++generation;
    }
};

// A device as a server's client behaves once its server died: it forgets its client, so it has no
// rate and never calls back, and it refuses to open again. Opened while its server was dying, it
// can even stay "open" that way, with the channels it had.
class ServerClientDevice final : public juce::AudioIODevice
{
public:
    ServerClientDevice(SoundServer& serverToUse, const juce::String& name)
        : juce::AudioIODevice(name, "Server"), server(serverToUse), generation(server.generation)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        if (!hasClient())
            return "No client running";
        activeOutputs = outputs;
        activeOutputs.setRange(2, 1024, false);
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return opened && hasClient(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return hasClient() ? 48000.0 : 0.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool hasClient() const { return server.running && server.generation == generation; }

    SoundServer& server;
    const int generation;
    juce::BigInteger activeOutputs;
    bool opened = false;
};

class ServerClientDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit ServerClientDeviceType(SoundServer& serverToUse) : juce::AudioIODeviceType("Server"), server(serverToUse) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray("system");
    }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && !asInput && device->getName() == "system" ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        return outputName == "system" ? new ServerClientDevice(server, outputName) : nullptr;
    }


private:
    SoundServer& server;
};

class SoundServerDeviceRecoveryTest : public DeviceSettingsFixture
{
protected:
    SoundServerDeviceRecoveryTest()
    {
        deviceManager.addAudioDeviceType(std::make_unique<ServerClientDeviceType>(server));
        openOutput("system");
    }

    bool deviceHasARate() { return deviceManager.getCurrentAudioDevice()->getCurrentSampleRate() > 0.0; }

    SoundServer server;
    SafeAudioDeviceCoordinator coordinator { properties, deviceManager, &midiPorts };
};

TEST_F(SoundServerDeviceRecoveryTest, TheRecoveryAfterTheServerCameBackOpensANewClient)
{
    // Either way the dead device may be left: closed by its server's shutdown notice, or still
    // "open" without a client because the notice came in the middle of an open.
    for (const bool leftOpen : { false, true })
    {
        SCOPED_TRACE(leftOpen ? "left open without a client" : "closed by the shutdown notice");
        ASSERT_TRUE(deviceRuns());
        server.kill();
        if (!leftOpen)
            deviceManager.getCurrentAudioDevice()->close();

        EXPECT_NE(coordinator.recoverFromStoredSettings("desktop-watchdog", true), "");
        EXPECT_EQ(coordinator.status().state, "ERROR") << "no server, nothing runs";

        server.start();
        EXPECT_EQ(coordinator.recoverFromStoredSettings("desktop-watchdog", true), "");
        EXPECT_EQ(coordinator.status().state, "ACTIVE");
        EXPECT_TRUE(deviceRuns());
        EXPECT_TRUE(deviceHasARate()) << "the recovered device is the dead client again";
        EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "system");
    }
}

} // namespace
} // namespace nolk::audio::test
