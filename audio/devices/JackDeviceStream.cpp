#include "audio/devices/JackDeviceStream.h"

#include "audio/engine/AudioRenderingThread.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace nolk::audio
{

namespace
{
// Until `done`: a block lasts a period and a stop a few milliseconds, so mostly a few yields; a
// block of a starved thread may take seconds, waited for in short sleeps. The library's threads
// run our calls with cancellation held off, so every one of them ends.
template <typename Done>
void waitUntil(Done&& done) noexcept
{
    for (int spins = 0; !done(); ++spins)
    {
        if (spins < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
} // namespace

JackDeviceStream::JackDeviceStream(std::vector<juce::String> inputPeers, std::vector<juce::String> outputPeers)
{
    inputs.peers = std::move(inputPeers);
    outputs.peers = std::move(outputPeers);
}

// --- The callback ------------------------------------------------------------------------------

void JackDeviceStream::exchangeCallback(juce::AudioIODeviceCallback* next)
{
    if (auto* previous = callback.exchange(next))
    {
        waitUntilNoBlockUsesTheOldCallback();
        previous->audioDeviceStopped();
    }
    // A shutdown notice that took the callback first may still be telling it it stopped: the
    // caller goes on (and may start it again) only once it has.
    waitUntilNoOtherStopRuns();
}

// A block that began before the exchange may still call the old callback; one that begins after
// it reads the new one. The block marks itself before it reads, the exchange comes before this
// read of the mark, so one of the two sees the other.
// The callback is told it stopped, and may be freed, only after that block: however long it takes.
void JackDeviceStream::waitUntilNoBlockUsesTheOldCallback() const noexcept
{
    const auto serial = blockSerial.load();
    if (serial % 2 == 0)
        return;
    waitUntil([&] { return blockSerial.load() != serial; });
}

void JackDeviceStream::waitUntilNoOtherStopRuns() const noexcept
{
    waitUntil([&] { return stopsRunning.load() == 0; });
}

// On the library's notice thread: the callback stops here, counted, so that the message thread
// does not start it again in the middle of its stop.
void JackDeviceStream::serverLost() noexcept
{
    stopsRunning.fetch_add(1);
    serverGone.store(true);
    if (auto* previous = callback.exchange(nullptr))
    {
        waitUntilNoBlockUsesTheOldCallback();
        previous->audioDeviceStopped();
    }
    stopsRunning.fetch_sub(1);
}

// --- Jobs --------------------------------------------------------------------------------------

void JackDeviceStream::start(JackServerConnection& connection, const juce::BigInteger& wantedInputs,
                             const juce::BigInteger& wantedOutputs)
{
    auto* client = connection.client();
    if (!connection.isUsable() || client == nullptr)
        return;
    // A device made again after an open on this connection finds its client active.
    connection.deactivate();
    connection.attach(shared_from_this());
    registerPorts(client, inputs, true);
    registerPorts(client, outputs, false);
    // Which ports carry sound is settled before the process thread first runs.
    chooseActive(inputs, wantedInputs);
    chooseActive(outputs, wantedOutputs);

    const auto blocksBefore = connection.blocks();
    if (!connection.activate())
    {
        // The library gives up on a process thread that does not start within its limit (on a
        // starved machine) and the client stays inactive: it would never be called, so it is
        // replaced at once rather than left to the desktop's watchdog.
        connection.markStalled();
        return;
    }
    connectActivePorts(client);
    for (auto* port : inputs.handles)
        connection.restorePortConnections(port);
    for (auto* port : outputs.handles)
        connection.restorePortConnections(port);
    if (!connection.waitForFirstBlock(blocksBefore))
        return;
    // A client that left while this one opened leaves its entry in the library's table most
    // often: looked at twice at once, rather than at the type's next looks.
    connection.checkWakeUpWords();
    std::this_thread::sleep_for(JackServerConnection::wakeUpWordsRecheck);
    connection.checkWakeUpWords();
}

void JackDeviceStream::stop(JackServerConnection& connection)
{
    if (connection.isActive())
        connection.rememberPortConnections();
    connection.deactivate();
}

void JackDeviceStream::finish(JackServerConnection& connection)
{
    stop(connection);
    if (connection.isUsable())
    {
        unregisterPorts(connection.client(), inputs);
        unregisterPorts(connection.client(), outputs);
    }
    connection.detach();
}

void JackDeviceStream::registerPorts(jack_client_t* client, Ports& ports, bool input)
{
    if (ports.handles.size() == ports.peers.size())
        return;
    for (auto index = ports.handles.size(); index < ports.peers.size(); ++index)
    {
        const auto name = juce::String(input ? "in_" : "out_") + juce::String(static_cast<int>(index) + 1);
        auto* port = jackLibrary().port_register(client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                 input ? JackPortIsInput : JackPortIsOutput, 0);
        if (port == nullptr)
            break;
        ports.handles.push_back(port);
    }
    ports.buffers.assign(ports.handles.size(), nullptr);
}

void JackDeviceStream::unregisterPorts(jack_client_t* client, Ports& ports)
{
    for (auto* port : ports.handles)
        jackLibrary().port_unregister(client, port);
    ports.handles.clear();
    ports.active.clear();
    ports.buffers.clear();
}

void JackDeviceStream::chooseActive(Ports& ports, const juce::BigInteger& wanted)
{
    ports.active.clear();
    for (int index = 0; index < static_cast<int>(ports.handles.size()); ++index)
        if (wanted[index])
            ports.active.push_back(index);
}

void JackDeviceStream::connectActivePorts(jack_client_t* client) const
{
    const auto& library = jackLibrary();
    for (const auto index : inputs.active)
        library.connect(client, inputs.peers[static_cast<size_t>(index)].toRawUTF8(),
                        library.port_name(inputs.handles[static_cast<size_t>(index)]));
    for (const auto index : outputs.active)
        library.connect(client, library.port_name(outputs.handles[static_cast<size_t>(index)]),
                        outputs.peers[static_cast<size_t>(index)].toRawUTF8());
}

// --- The process thread ------------------------------------------------------------------------

void JackDeviceStream::process(jack_nframes_t frames) noexcept
{
    const ScopedAudioRenderingThread rendering;
    blockSerial.fetch_add(1);
    auto* current = callback.load();
    const auto samples = static_cast<size_t>(frames);

    size_t outputCount = 0;
    for (size_t index = 0; index < outputs.handles.size(); ++index)
    {
        auto* buffer = static_cast<float*>(jackLibrary().port_get_buffer(outputs.handles[index], frames));
        if (buffer == nullptr)
            continue;
        // The ports nobody chose, and all of them without a callback, stay silent.
        const bool chosen = outputCount < outputs.active.size() && outputs.active[outputCount] == static_cast<int>(index);
        if (chosen && current != nullptr)
            outputs.buffers[outputCount] = buffer;
        else
            std::memset(buffer, 0, samples * sizeof(float));
        if (chosen)
            ++outputCount;
    }

    if (current != nullptr)
    {
        size_t inputCount = 0;
        for (const auto index : inputs.active)
            if (auto* buffer = static_cast<float*>(jackLibrary().port_get_buffer(inputs.handles[static_cast<size_t>(index)], frames)))
                inputs.buffers[inputCount++] = buffer;
        current->audioDeviceIOCallbackWithContext(inputs.buffers.data(), static_cast<int>(inputCount),
                                                  outputs.buffers.data(), static_cast<int>(outputCount),
                                                  static_cast<int>(frames), {});
    }
    blockSerial.fetch_add(1);
}

} // namespace nolk::audio
