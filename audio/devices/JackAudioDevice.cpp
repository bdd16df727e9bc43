#include "audio/devices/JackAudioDevice.h"

namespace nolk::audio
{

namespace
{
// The audio ports of `peerClient` that carry sound the given way, in the server's order.
std::vector<juce::String> portsOfClient(jack_client_t* client, const juce::String& peerClient, unsigned long flags)
{
    std::vector<juce::String> names;
    if (client == nullptr || peerClient.isEmpty())
        return names;
    if (const char** ports = jackLibrary().get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const juce::String name { juce::CharPointer_UTF8(*port) };
            if (name.upToFirstOccurrenceOf(":", false, false) == peerClient)
                names.push_back(name);
        }
        jackLibrary().free(ports);
    }
    return names;
}

// A device's inputs are the peer's output ports, and the other way round.
std::vector<juce::String> peerPortsOf(const std::shared_ptr<JackServerConnection>& connection,
                                      const juce::String& peerClient, bool input)
{
    if (connection == nullptr || !connection->isUsable())
        return {};
    return portsOfClient(connection->client(), peerClient, input ? JackPortIsOutput : JackPortIsInput);
}

// The channel names a device shows: its peers' port names without the client's.
juce::StringArray channelNamesOf(const std::vector<juce::String>& peers)
{
    juce::StringArray names;
    for (const auto& peer : peers)
        names.add(peer.fromFirstOccurrenceOf(":", false, false));
    return names;
}

// The process has one connection, so at most one device plays through it.
JackAudioDevice* deviceOnTheConnection = nullptr;
} // namespace

JackAudioDevice::JackAudioDevice(const juce::String& inputDeviceName, const juce::String& outputDeviceName,
                                 std::shared_ptr<JackServerConnection> connectionToUse)
    : juce::AudioIODevice(outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName, typeName),
      inputDevice(inputDeviceName), outputDevice(outputDeviceName)
{
    useConnection(std::move(connectionToUse));
    if (!connectionIsUsable())
        lastError = notConnectedError();
}

JackAudioDevice::~JackAudioDevice()
{
    close();
    if (connection != nullptr)
        connection->post([finished = stream](JackServerConnection& on) { finished->finish(on); });
    if (deviceOnTheConnection == this)
        deviceOnTheConnection = nullptr;
}

juce::String JackAudioDevice::notConnectedError()
{
    // A missing or unusable client library is not a missing server: say which it is.
    const auto problem = JackServerConnection::libraryProblem();
    return problem.isNotEmpty() ? problem : juce::String("JACK server not running");
}

// The ports and the stream belong to one connection's client: another connection gets new ones,
// and the old stream lets its connection go.
void JackAudioDevice::useConnection(std::shared_ptr<JackServerConnection> next)
{
    if (connection != nullptr && stream != nullptr)
        connection->post([finished = stream](JackServerConnection& on) { finished->finish(on); });
    connection = std::move(next);
    inputPeers = peerPortsOf(connection, inputDevice, true);
    outputPeers = peerPortsOf(connection, outputDevice, false);
    inputChannelNames = channelNamesOf(inputPeers);
    outputChannelNames = channelNamesOf(outputPeers);
    stream = std::make_shared<JackDeviceStream>(inputPeers, outputPeers);
}

juce::StringArray JackAudioDevice::channelNamesOfPeer(jack_client_t* client, const juce::String& peerClient, bool input)
{
    return channelNamesOf(portsOfClient(client, peerClient, input ? JackPortIsOutput : JackPortIsInput));
}

bool JackAudioDevice::connectionIsUsable() const noexcept
{
    return connection != nullptr && connection->isUsable();
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()
{
    juce::Array<double> rates;
    if (connectionIsUsable())
        rates.add(connection->sampleRate());
    return rates;
}

juce::Array<int> JackAudioDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes;
    if (connectionIsUsable())
        sizes.add(connection->bufferSize());
    return sizes;
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return connectionIsUsable() && !serverIsGone() ? connection->bufferSize() : 0;
}

double JackAudioDevice::getCurrentSampleRate()
{
    return connectionIsUsable() && !serverIsGone() ? connection->sampleRate() : 0.0;
}

juce::String JackAudioDevice::open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                   double, int)
{
    close();
    // A device whose server went (or whose client was never called) opens on the connection
    // that replaced it, when there is one.
    if (!connectionIsUsable() || serverIsGone())
        if (auto next = JackServerConnection::ready(); next != connection)
            useConnection(std::move(next));
    if (!connectionIsUsable() || serverIsGone())
    {
        lastError = notConnectedError();
        return lastError;
    }
    lastError.clear();
    activeInputChannels.clear();
    activeOutputChannels.clear();
    for (int index = 0; index < inputChannelNames.size(); ++index)
        if (inputChannels[index])
            activeInputChannels.setBit(index);
    for (int index = 0; index < outputChannelNames.size(); ++index)
        if (outputChannels[index])
            activeOutputChannels.setBit(index);

    connection->post([started = stream, inputs = activeInputChannels, outputs = activeOutputChannels](
                         JackServerConnection& on) { started->start(on, inputs, outputs); });
    opened = true;
    deviceOnTheConnection = this;
    xrunsAtOpen = connection->xruns();
    startedRate = connection->sampleRate();
    return {};
}

void JackAudioDevice::close()
{
    stop();
    if (opened && connection != nullptr)
        connection->post([stopped = stream](JackServerConnection& on) { stopped->stop(on); });
    opened = false;
    if (deviceOnTheConnection == this)
        deviceOnTheConnection = nullptr;
}

bool JackAudioDevice::isOpenOnConnection() const noexcept
{
    return opened && connectionIsUsable() && !serverIsGone();
}

bool JackAudioDevice::isOpen()
{
    return isOpenOnConnection();
}

bool JackAudioDevice::isPlaying()
{
    return isOpen() && stream->callbackInUse() != nullptr;
}

void JackAudioDevice::start(juce::AudioIODeviceCallback* next)
{
    if (!isOpen() || next == stream->callbackInUse())
        return;
    if (next != nullptr)
        next->audioDeviceAboutToStart(this);
    startedRate = connection->sampleRate();
    stream->exchangeCallback(next);
}

void JackAudioDevice::stop()
{
    stream->exchangeCallback(nullptr);
}

// What the server reports for the peers' ports the active channels connect to: the latency its
// graph gives our ports once connected, known before the client is activated, and up to date
// after a period change. Read from what the server keeps in shared memory.
int JackAudioDevice::latencyOfPeers(const juce::BigInteger& active, const std::vector<juce::String>& peers,
                                    jack_latency_callback_mode_t mode) const
{
    if (!isOpenOnConnection())
        return 0;
    const auto& library = jackLibrary();
    int latency = 0;
    for (int index = 0; index < static_cast<int>(peers.size()); ++index)
        if (active[index])
            if (auto* port = library.port_by_name(connection->client(), peers[static_cast<size_t>(index)].toRawUTF8()))
            {
                jack_latency_range_t range {};
                library.port_get_latency_range(port, mode, &range);
                latency = std::max(latency, static_cast<int>(range.max));
            }
    return latency;
}

int JackAudioDevice::getOutputLatencyInSamples()
{
    return latencyOfPeers(activeOutputChannels, outputPeers, JackPlaybackLatency);
}

int JackAudioDevice::getInputLatencyInSamples()
{
    return latencyOfPeers(activeInputChannels, inputPeers, JackCaptureLatency);
}

int JackAudioDevice::getXRunCount() const noexcept
{
    return connection != nullptr ? connection->xruns() - xrunsAtOpen : 0;
}

void JackAudioDevice::followFormatChangeOfOpenDevice()
{
    if (deviceOnTheConnection != nullptr)
        deviceOnTheConnection->followFormatChange();
}

void JackAudioDevice::followFormatChange()
{
    if (!isOpen())
        return;
    auto* callback = stream->callbackInUse();
    if (callback == nullptr || connection->sampleRate() == startedRate)
        return;
    stream->exchangeCallback(nullptr);
    start(callback);
}

} // namespace nolk::audio
