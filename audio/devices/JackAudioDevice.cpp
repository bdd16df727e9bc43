#include "audio/devices/JackAudioDevice.h"

#include "audio/devices/AudioDeviceStopsInFlight.h"
#include "audio/devices/JackLibraryThreads.h"
#include "audio/engine/AudioRenderingThread.h"

#include <chrono>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace nolk::audio
{

namespace
{
// The audio ports of `peerClient` that carry sound the given way, in the server's order.
juce::StringArray portsOfClient(jack_client_t* client, const juce::String& peerClient, unsigned long flags)
{
    juce::StringArray names;
    if (client == nullptr || peerClient.isEmpty())
        return names;
    if (const char** ports = jackLibrary().get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const juce::String name { juce::CharPointer_UTF8(*port) };
            if (name.upToFirstOccurrenceOf(":", false, false) == peerClient)
                names.add(name);
        }
        jackLibrary().free(ports);
    }
    return names;
}

// The channel names a device shows: its peers' port names without the client's.
juce::StringArray channelNamesOf(const std::vector<juce::String>& peers)
{
    juce::StringArray names;
    for (const auto& peer : peers)
        names.add(peer.fromFirstOccurrenceOf(":", false, false));
    return names;
}

// A dead server's notice thread ends within milliseconds of the server's socket closing; one
// that has not ended after this long when the device goes away is stuck, and its client is left
// open rather than risk the library's lock (see JackLibraryThreads).
constexpr auto noticeThreadEndLimit = std::chrono::seconds(2);
} // namespace

JackAudioDevice::JackAudioDevice(const juce::String& inputDeviceName, const juce::String& outputDeviceName)
    : juce::AudioIODevice(outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName, typeName),
      inputDevice(inputDeviceName), outputDevice(outputDeviceName)
{
    JackClientsOfProcess::add(*this);
    connect();
}

JackAudioDevice::~JackAudioDevice()
{
    close();
    const auto deadline = std::chrono::steady_clock::now() + noticeThreadEndLimit;
    while (!releaseClient() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (client != nullptr)
    {
        // Left open by design: closing it could leave the library locked for good, and the
        // server it belonged to is gone anyway.
        client = nullptr;
        noticeThread = JackLibraryThreads::none;
    }
    JackClientsOfProcess::remove(*this);
}

juce::StringArray JackAudioDevice::channelNamesOfPeer(jack_client_t* client, const juce::String& peerClient, bool input)
{
    const auto ports = portsOfClient(client, peerClient, input ? JackPortIsOutput : JackPortIsInput);
    return channelNamesOf({ ports.begin(), ports.end() });
}

bool JackAudioDevice::connect()
{
    const auto opened = JackClientsOfProcess::open(clientName);
    client = opened.client;
    noticeThread = opened.noticeThread;
    if (client == nullptr)
    {
        // A missing or unusable client library is not a missing server: say which it is.
        lastError = platform::jackClientLibrary() == nullptr
                        ? "JACK client library unavailable: " + juce::String(platform::jackClientLibraryFailure())
                        : juce::String("JACK server not running");
        return false;
    }
    lastError.clear();
    serverGone.store(false);
    blockSerial.store(0);
    sampleRate = static_cast<double>(jackLibrary().get_sample_rate(client));
    bufferSize = static_cast<int>(jackLibrary().get_buffer_size(client));

    // A device's outputs are the peer's inputs, and the other way round.
    registerPorts(inputs, inputDevice, true);
    registerPorts(outputs, outputDevice, false);
    inputChannelNames = channelNamesOf(inputs.peers);
    outputChannelNames = channelNamesOf(outputs.peers);

    jackLibrary().set_process_callback(client, processCallback, this);
    jackLibrary().set_xrun_callback(client, xrunCallback, this);
    jackLibrary().on_info_shutdown(client, shutdownCallback, this);
    return true;
}

void JackAudioDevice::registerPorts(Ports& ports, const juce::String& peerClient, bool input)
{
    const auto peers = portsOfClient(client, peerClient, input ? JackPortIsOutput : JackPortIsInput);
    ports = {};
    for (int index = 0; index < peers.size(); ++index)
    {
        const auto name = juce::String(input ? "in_" : "out_") + juce::String(index + 1);
        auto* port = jackLibrary().port_register(client, name.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE,
                                                 input ? JackPortIsInput : JackPortIsOutput, 0);
        if (port == nullptr)
            break;
        ports.handles.push_back(port);
        ports.peers.push_back(peers[index]);
    }
    ports.buffers.assign(ports.handles.size(), nullptr);
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    juce::Array<double> rates;
    if (hasLiveClient())
        rates.add(sampleRate);
    return rates;
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes;
    if (hasLiveClient())
        sizes.add(bufferSize);
    return sizes;
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return hasLiveClient() ? bufferSize : 0;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return hasLiveClient() ? sampleRate : 0.0;
}

juce::String JackAudioDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                   double, int)
{
    close();
    // Read before the client connects and activates: a loss noted after this is not ended by
    // this open, whenever the notice thread gets to it.
    const int lossesBefore = JackClientsOfProcess::serverLosses();
    if (!hasLiveClient())
    {
        if (!releaseClient())
        {
            lastError = "The JACK client of the stopped server is still closing";
            return lastError;
        }
        if (!connect())
            return lastError;
    }
    lastError.clear();
    xruns.store(0, std::memory_order_relaxed);

    // Which ports carry sound is settled before the process thread first runs.
    activatePorts(inputs, inputChannels, activeInputChannels);
    activatePorts(outputs, outputChannels, activeOutputChannels);
    if (jackLibrary().activate(client) != 0)
    {
        lastError = "Cannot activate the JACK client";
        return lastError;
    }
    activated = true;
    opened = true;
    JackClientsOfProcess::noteActivation();
    // A client active on a running server: the loss noted for an earlier one is over. Left
    // standing, the device type would take that server for one come back and have the device
    // opened again, in the middle of whatever it now plays or records.
    JackClientsOfProcess::noteServerBack(lossesBefore);

    for (const auto index : inputs.active)
        jackLibrary().connect(client, inputs.peers[static_cast<size_t>(index)].toRawUTF8(),
                              jackLibrary().port_name(inputs.handles[static_cast<size_t>(index)]));
    for (const auto index : outputs.active)
        jackLibrary().connect(client, jackLibrary().port_name(outputs.handles[static_cast<size_t>(index)]),
                              outputs.peers[static_cast<size_t>(index)].toRawUTF8());
    return lastError;
}

void JackAudioDevice::activatePorts(Ports& ports, const juce::BigInteger& wanted, juce::BigInteger& active)
{
    ports.active.clear();
    active.clear();
    for (int index = 0; index < static_cast<int>(ports.handles.size()); ++index)
        if (wanted[index])
        {
            ports.active.push_back(index);
            active.setBit(index);
        }
}

void JackAudioDevice::close()
{
    stop();
    if (client != nullptr && activated && !serverConnectionLost())
    {
        jackLibrary().deactivate(client);
        activated = false;
    }
    // A dead client is of no further use, and the next client this process opens must not find
    // it; when the library is not yet done with it, that open closes it.
    if (serverConnectionLost())
        releaseClient();
    opened = false;
}

bool JackAudioDevice::isOpen()
{
    return opened && hasLiveClient();
}

bool JackAudioDevice::isPlaying()
{
    return isOpen() && callback.load() != nullptr;
}

void JackAudioDevice::start(juce::AudioIODeviceCallback* next)
{
    if (!isOpen() || next == callback.load())
        return;
    if (next != nullptr)
        next->audioDeviceAboutToStart(this);
    exchangeCallback(next);
}

void JackAudioDevice::stop()
{
    exchangeCallback(nullptr);
}

void JackAudioDevice::exchangeCallback(juce::AudioIODeviceCallback* next)
{
    if (auto* previous = callback.exchange(next))
    {
        waitUntilNoBlockUsesTheOldCallback();
        previous->audioDeviceStopped();
    }
}

// A block that began before the exchange may still call the old callback; one that begins after
// it reads the new one. The block marks itself before it reads, the exchange comes before this
// read of the mark, so one of the two sees the other.
void JackAudioDevice::waitUntilNoBlockUsesTheOldCallback() const noexcept
{
    const auto serial = blockSerial.load();
    if (serial % 2 == 0)
        return;
    // A block lasts a period; one that never ends had its thread cancelled by the library.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (blockSerial.load() == serial && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

bool JackAudioDevice::releaseClient()
{
    if (client == nullptr)
        return true;
    // A dead server's client waits until the library has ended its notice thread, and until a
    // stop the notice began (maybe on the process thread) has ended.
    if (serverConnectionLost() && (!JackLibraryThreads::hasEnded(noticeThread) || noticesRunning.load() > 0))
        return false;
    releasing.store(true);
    stop();
    if (activated)
        jackLibrary().deactivate(client);
    jackLibrary().client_close(client);
    JackLibraryThreads::forget(noticeThread);
    noticeThread = JackLibraryThreads::none;
    client = nullptr;
    activated = false;
    inputs = {};
    outputs = {};
    releasing.store(false);
    return true;
}

bool JackAudioDevice::releaseClientIfServerGone()
{
    return client == nullptr || !serverConnectionLost() || releaseClient();
}

// The notice thread ends only when the server's socket fails.
bool JackAudioDevice::serverConnectionLost() const noexcept
{
    return serverGone.load() || (noticeThread != JackLibraryThreads::none && JackLibraryThreads::hasEnded(noticeThread));
}

int JackAudioDevice::latencyOf(const Ports& ports, jack_latency_callback_mode_t mode) const
{
    if (!hasLiveClient())
        return 0;
    int latency = 0;
    for (auto* port : ports.handles)
    {
        jack_latency_range_t range {};
        jackLibrary().port_get_latency_range(port, mode, &range);
        latency = std::max(latency, static_cast<int>(range.max));
    }
    return latency;
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return latencyOf(outputs, JackPlaybackLatency);
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return latencyOf(inputs, JackCaptureLatency);
}

// --- The server's threads ------------------------------------------------------------------

// The library cancels its threads asynchronously (jack_deactivate, jack_client_close). Cancelled
// inside our code, a thread would unwind through the engine's noexcept functions and end the
// process; so our code runs with cancellation off, and a cancel asked for meanwhile takes effect
// when the thread turns it back on, on its way back into the library. Not RAII: the unwinding
// would start inside a destructor, which may not throw.
int JackAudioDevice::processCallback(jack_nframes_t frames, void* self)
{
    int cancellation = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancellation);
    static_cast<JackAudioDevice*>(self)->process(frames);
    pthread_setcancelstate(cancellation, nullptr);
    return 0;
}

int JackAudioDevice::xrunCallback(void* self)
{
    static_cast<JackAudioDevice*>(self)->xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackAudioDevice::shutdownCallback(jack_status_t, const char*, void* self)
{
    int cancellation = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancellation);
    static_cast<JackAudioDevice*>(self)->serverShutDown();
    pthread_setcancelstate(cancellation, nullptr);
}

void JackAudioDevice::process(jack_nframes_t frames) noexcept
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
        current->audioDeviceIOCallbackWithContext(inputs.buffers.data(),
                                                  static_cast<int>(inputCount), outputs.buffers.data(),
                                                  static_cast<int>(outputCount), static_cast<int>(frames), {});
    }
    blockSerial.fetch_add(1);
}

// On the library's notice thread. Closing the client here would end this very thread; the
// message thread closes it later, after this has returned.
void JackAudioDevice::serverShutDown() noexcept
{
    noticesRunning.fetch_add(1);
    if (!releasing.load())
    {
        const AudioDeviceStopsInFlight::Scope stopping;
        serverGone.store(true);
        JackClientsOfProcess::noteServerLost();
        exchangeCallback(nullptr);
    }
    noticesRunning.fetch_sub(1);
}

} // namespace nolk::audio
