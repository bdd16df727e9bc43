#pragma once

#include "audio/devices/JackClientsOfProcess.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

namespace nolk::audio
{

// The application as a client of a JACK server: one port per channel of the chosen devices (the
// server's clients, "system" being its sound card), "in_1"… and "out_1"…, the chosen ones
// connected to the device's ports. It owns its client alone: only the message thread opens,
// activates, deactivates and closes it. The server's process thread hands the port buffers to
// the callback without allocating or locking. When the server dies, its shutdown notice only
// marks the device dead and stops the callback; the device then reports itself closed. The dead
// client is closed once the library's notice thread of it has ended (JackLibraryThreads), by the
// next open of this device or of any other client, which until then fail at once and are tried
// again by their callers; the message thread never waits for it.
class JackAudioDevice final : public juce::AudioIODevice, private JackClientsOfProcess::Owner
{
public:
    static constexpr const char* typeName = "JACK";
    static constexpr const char* clientName = "Nolk Studio";

    // Connects at once: the channels are the named clients' ports. getLastError() says why not.
    JackAudioDevice(const juce::String& inputDeviceName, const juce::String& outputDeviceName);
    ~JackAudioDevice() override;

    // The channel names a device of `peerClient` shows, read through any client of its server: the
    // peer's ports that carry sound the given way, without the peer's name.
    static juce::StringArray channelNamesOfPeer(jack_client_t* client, const juce::String& peerClient, bool input);

    const juce::String& inputDeviceName() const noexcept { return inputDevice; }
    const juce::String& outputDeviceName() const noexcept { return outputDevice; }
    // Any thread: the server of the current client died.
    bool serverIsGone() const noexcept { return serverGone.load(); }

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    // The server sets rate and block size; a device whose server died connects anew first.
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputChannels; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputChannels; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    int getXRunCount() const noexcept override { return xruns.load(std::memory_order_relaxed); }

private:
    struct Ports
    {
        std::vector<jack_port_t*> handles;
        // The other client's ports they connect to, "system:playback_1".
        std::vector<juce::String> peers;
        std::vector<int> active;
        // The buffers of the active ones, filled by each block.
        std::vector<float*> buffers;
    };

    bool connect();
    void registerPorts(Ports& ports, const juce::String& peerClient, bool input);
    void activatePorts(Ports& ports, const juce::BigInteger& wanted, juce::BigInteger& active);
    // Whether no client is left: one whose server died stays until the library is done with it.
    bool releaseClient();
    bool releaseClientIfServerGone() override;
    bool serverConnectionLost() const noexcept;
    int latencyOf(const Ports& ports, jack_latency_callback_mode_t mode) const;
    bool hasLiveClient() const noexcept { return client != nullptr && !serverConnectionLost(); }

    // Swaps the callback; the one swapped out is told it stopped once no block uses it any more.
    void exchangeCallback(juce::AudioIODeviceCallback* next);
    void waitUntilNoBlockUsesTheOldCallback() const noexcept;

    static int processCallback(jack_nframes_t frames, void* self);
    static int xrunCallback(void* self);
    static void shutdownCallback(jack_status_t code, const char* reason, void* self);
    void process(jack_nframes_t frames) noexcept;
    void serverShutDown() noexcept;

    const juce::String inputDevice, outputDevice;
    juce::String lastError;
    juce::StringArray inputChannelNames, outputChannelNames;

    jack_client_t* client = nullptr;
    // The library's thread for the client's notices (JackLibraryThreads).
    int noticeThread = -1;
    bool activated = false;
    bool opened = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    Ports inputs, outputs;
    juce::BigInteger activeInputChannels, activeOutputChannels;

    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    // Odd while the process thread runs a block.
    std::atomic<unsigned> blockSerial { 0 };
    std::atomic<bool> serverGone { false };
    std::atomic<int> noticesRunning { 0 };
    // Set while the message thread closes the client: a notice arriving then does nothing.
    std::atomic<bool> releasing { false };
    std::atomic<int> xruns { 0 };
};

} // namespace nolk::audio
