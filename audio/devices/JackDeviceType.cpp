#include "audio/devices/JackDeviceType.h"

#include "audio/devices/JackAudioDevice.h"

namespace nolk::audio
{

namespace
{
// The clients owning audio ports with these flags, in the server's order; our own is no device.
juce::StringArray clientsWithPorts(jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    if (const char** ports = jackLibrary().get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto owner = juce::String(juce::CharPointer_UTF8(*port)).upToFirstOccurrenceOf(":", false, false);
            if (owner != JackServerConnection::clientName)
                names.addIfNotAlreadyThere(owner);
        }
        jackLibrary().free(ports);
    }
    return names;
}
} // namespace

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType(JackAudioDevice::typeName)
{
    JackServerConnection::addUser();
    // The first look starts the background open.
    JackServerConnection::ready();
    startTimer(pollIntervalMs);
}

JackDeviceType::~JackDeviceType()
{
    stopTimer();
    JackServerConnection::removeUser();
}

void JackDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();
    // The first scan (as the device manager first opens a device) takes the first open's outcome:
    // a running server answers within milliseconds, and is then the default device from the start.
    const auto connection = firstScanDone ? JackServerConnection::ready()
                                          : JackServerConnection::readyWithin(firstOpenLimit);
    // What the first scan finds is no news to tell.
    if (!firstScanDone && connection != nullptr)
        readyCountSeen = JackServerConnection::readyCount();
    firstScanDone = true;
    if (connection == nullptr)
        return;
    // A device's inputs are a client's output ports.
    inputNames = clientsWithPorts(connection->client(), JackPortIsOutput);
    outputNames = clientsWithPorts(connection->client(), JackPortIsInput);
}

bool JackDeviceType::poll()
{
    const auto connection = JackServerConnection::ready();
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (connection != nullptr && now - wakeUpWordsCheckedAt >= wakeUpWordsCheckMs)
    {
        wakeUpWordsCheckedAt = now;
        connection->post([](JackServerConnection& checked) { checked.checkWakeUpWords(); });
    }
    if (connection == nullptr)
    {
        // The server went: a manager whose device the type listed learns that it is gone. A
        // client that was never called keeps the listing while its successor opens.
        if (JackServerConnection::serverWentAway() && !(inputNames.isEmpty() && outputNames.isEmpty()))
        {
            inputNames.clear();
            outputNames.clear();
            callDeviceChangeListeners();
            return true;
        }
    }
    else if (JackServerConnection::readyCount() != readyCountSeen)
    {
        // A server still starting may take a client before it has its ports: it is asked again.
        scanForDevices();
        if (!inputNames.isEmpty() || !outputNames.isEmpty())
        {
            readyCountSeen = JackServerConnection::readyCount();
            tellListenersServerIsBack(serverBackRetries);
            return true;
        }
    }
    else if (connection->takeFormatChange())
    {
        JackAudioDevice::followFormatChangeOfOpenDevice();
        callDeviceChangeListeners();
        return true;
    }

    remindListenersUntilAClientIsActivated();
    return false;
}

void JackDeviceType::tellListenersServerIsBack(int retriesLeft)
{
    activationsWhenTold = JackServerConnection::activations();
    toldAt = juce::Time::getMillisecondCounterHiRes();
    retriesWhileNoneIsActivated = retriesLeft;
    callDeviceChangeListeners();
}

// A listener busy with a recovery of its own when told, or taking the news for the echo of one
// that failed, lets it pass: it is told again while no client has been activated since.
void JackDeviceType::remindListenersUntilAClientIsActivated()
{
    if (retriesWhileNoneIsActivated <= 0)
        return;
    if (JackServerConnection::activations() != activationsWhenTold)
    {
        retriesWhileNoneIsActivated = 0;
        return;
    }
    if (juce::Time::getMillisecondCounterHiRes() - toldAt >= serverBackRetryMs)
        tellListenersServerIsBack(retriesWhileNoneIsActivated - 1);
}

juce::StringArray JackDeviceType::channelNames(const juce::String& deviceName, bool input) const
{
    const auto connection = JackServerConnection::ready();
    if (connection == nullptr)
        return {};
    return JackAudioDevice::channelNamesOfPeer(connection->client(), deviceName, input);
}

juce::StringArray JackDeviceType::getDeviceNames(bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return (forInput ? inputNames : outputNames).isEmpty() ? -1 : 0;
}

int JackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackAudioDevice*>(device))
        return asInput ? inputNames.indexOf(jack->inputDeviceName()) : outputNames.indexOf(jack->outputDeviceName());
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice(const juce::String& outputDeviceName,
                                                  const juce::String& inputDeviceName)
{
    if (!inputNames.contains(inputDeviceName) && !outputNames.contains(outputDeviceName))
        return nullptr;
    return new JackAudioDevice(inputDeviceName, outputDeviceName, JackServerConnection::ready());
}

} // namespace nolk::audio
