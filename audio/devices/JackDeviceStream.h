#pragma once

#include "audio/devices/JackServerConnection.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

namespace nolk::audio
{

// A JACK device's side of the server's threads: its ports, the callback its blocks go to and what
// the server's notices do to it. It is apart from the device object because the connection and
// the jobs the device posted keep it alive for as long as they can still call it, which may be
// after the device is gone.
//
// Threads: the ports are registered, activated, connected, deactivated and unregistered by jobs
// on the connection's worker, only while no block runs; the process thread reads them; the
// callback is exchanged on the message thread and by a shutdown notice.
class JackDeviceStream final : public JackServerConnection::Stream, public std::enable_shared_from_this<JackDeviceStream>
{
public:
    // The peers' ports the device's ports connect to, "system:playback_1": for its inputs the
    // peer's outputs, for its outputs the peer's inputs.
    JackDeviceStream(std::vector<juce::String> inputPeers, std::vector<juce::String> outputPeers);

    // --- Message thread (and a shutdown notice) ---------------------------------------------
    // Swaps the callback; the one swapped out is told it stopped once no block uses it any
    // more. Returns only once no other thread runs a stop of the callback either.
    void exchangeCallback(juce::AudioIODeviceCallback* next);
    juce::AudioIODeviceCallback* callbackInUse() const noexcept { return callback.load(); }
    bool serverIsGone() const noexcept { return serverGone.load(); }

    // --- Jobs on the connection's worker -------------------------------------------------------
    // Attaches to the connection, registers the ports it lacks, activates the client with the
    // wanted channels carrying sound and connects them to their peers; the connection is marked
    // stalled when its client cannot be activated or then gets no block.
    void start(JackServerConnection& connection, const juce::BigInteger& wantedInputs,
               const juce::BigInteger& wantedOutputs);
    // Deactivates the client: no block runs after it.
    void stop(JackServerConnection& connection);
    // The device is gone: the client stops and the ports go, and the connection lets go.
    void finish(JackServerConnection& connection);

    // --- The connection's calls ----------------------------------------------------------------
    void process(jack_nframes_t frames) noexcept override;
    void serverLost() noexcept override;

private:
    struct Ports
    {
        std::vector<juce::String> peers;
        std::vector<jack_port_t*> handles;
        std::vector<int> active;
        // The buffers of the active ones, filled by each block.
        std::vector<float*> buffers;
    };

    static void registerPorts(jack_client_t* client, Ports& ports, bool input);
    static void unregisterPorts(jack_client_t* client, Ports& ports);
    static void chooseActive(Ports& ports, const juce::BigInteger& wanted);
    void connectActivePorts(jack_client_t* client) const;
    void waitUntilNoBlockUsesTheOldCallback() const noexcept;
    void waitUntilNoOtherStopRuns() const noexcept;

    Ports inputs, outputs;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    // Odd while the process thread runs a block.
    std::atomic<unsigned> blockSerial { 0 };
    // Stops of the callback running on other threads than the caller's.
    std::atomic<int> stopsRunning { 0 };
    std::atomic<bool> serverGone { false };
};

} // namespace nolk::audio
