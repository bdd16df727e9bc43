#pragma once

#include "audio/devices/JackDeviceStream.h"
#include "audio/devices/JackServerConnection.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

namespace nolk::audio
{

// The application as a client of a JACK server: one port per channel of the chosen devices (the
// server's clients, "system" being its sound card), "in_1"… and "out_1"…, the chosen ones
// connected to the device's ports. It plays through the process's one connection to the server
// (JackServerConnection): opening and closing only post the client's activation and deactivation
// to the connection's worker, so the message thread never waits for the server. Its blocks and
// the server's notices go to its stream (JackDeviceStream), which outlives the device for as long
// as anything can still call it. When the server dies, or the client is never called, the device
// reports itself closed; the device type then tells the device manager, and a recovery makes a new
// device on the next connection.
class JackAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr const char* typeName = "JACK";
    static constexpr const char* clientName = JackServerConnection::clientName;

    // The channels are the named clients' ports on the connection's server; without a connection
    // getLastError() says why.
    JackAudioDevice(const juce::String& inputDeviceName, const juce::String& outputDeviceName,
                    std::shared_ptr<JackServerConnection> connection);
    ~JackAudioDevice() override;

    // The channel names a device of `peerClient` shows, read through any client of its server: the
    // peer's ports that carry sound the given way, without the peer's name.
    static juce::StringArray channelNamesOfPeer(jack_client_t* client, const juce::String& peerClient, bool input);

    // Message thread: the open device follows its server's new rate: the callback is started
    // again so that it prepares for it (a new period needs nothing: the blocks come at that size,
    // and the latencies are read from the server when asked).
    static void followFormatChangeOfOpenDevice();

    const juce::String& inputDeviceName() const noexcept { return inputDevice; }
    const juce::String& outputDeviceName() const noexcept { return outputDevice; }
    // Any thread: the server of the device's client died.
    bool serverIsGone() const noexcept { return stream->serverIsGone(); }

    juce::StringArray getOutputChannelNames() override { return outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    // The server sets rate and block size.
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
    int getXRunCount() const noexcept override;

private:
    static juce::String notConnectedError();
    void useConnection(std::shared_ptr<JackServerConnection> next);
    bool connectionIsUsable() const noexcept;
    bool isOpenOnConnection() const noexcept;
    void followFormatChange();
    int latencyOfPeers(const juce::BigInteger& active, const std::vector<juce::String>& peers,
                       jack_latency_callback_mode_t mode) const;

    const juce::String inputDevice, outputDevice;
    std::shared_ptr<JackServerConnection> connection;
    std::shared_ptr<JackDeviceStream> stream;
    juce::String lastError;
    // The peers' ports the channels connect to, "system:playback_1".
    std::vector<juce::String> inputPeers, outputPeers;
    juce::StringArray inputChannelNames, outputChannelNames;
    bool opened = false;
    int xrunsAtOpen = 0;
    // The rate the callback was started at.
    double startedRate = 0.0;
    juce::BigInteger activeInputChannels, activeOutputChannels;
};

} // namespace nolk::audio
