#include "audio/devices/JackDeviceType.h"

#include "audio/devices/JackAudioDevice.h"
#include "audio/devices/JackClientsOfProcess.h"
#include "audio/devices/JackLibraryThreads.h"

#include <chrono>
#include <thread>

namespace nolk::audio
{

namespace
{
// The clients owning audio ports with these flags, in the server's order; our own are no devices.
juce::StringArray clientsWithPorts(jack_client_t* client, unsigned long flags)
{
    juce::StringArray names;
    if (const char** ports = jackLibrary().get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
        {
            const auto owner = juce::String(juce::CharPointer_UTF8(*port)).upToFirstOccurrenceOf(":", false, false);
            if (owner != JackAudioDevice::clientName && !owner.startsWith(JackDeviceType::scanClientName))
                names.addIfNotAlreadyThere(owner);
        }
        jackLibrary().free(ports);
    }
    return names;
}
} // namespace

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType(JackAudioDevice::typeName)
{
    JackClientsOfProcess::add(*this);
    startTimer(serverReturnPollMs);
}

JackDeviceType::~JackDeviceType()
{
    stopTimer();
    // As for a device's client: a dead server's lister is closed once the library is done with
    // it, and left open by design if that does not come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!releaseLister() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    JackClientsOfProcess::remove(*this);
}

// Each lister has a name of its own: a loaded server removes a closed client's semaphore late,
// and would take it from a new client of the same name opened meanwhile.
bool JackDeviceType::scan(bool quietly)
{
    inputNames.clear();
    outputNames.clear();
    if (listerLostItsServer() && !releaseLister())
        return false;
    if (lister == nullptr)
    {
        const auto name = juce::String(scanClientName) + " " + juce::String(++scans);
        serverLossesWhenListerOpened = JackClientsOfProcess::serverLosses();
        const auto opened = JackClientsOfProcess::open(name.toRawUTF8(), quietly);
        lister = opened.client;
        listerNoticeThread = opened.noticeThread;
        if (lister == nullptr)
            return false;
    }
    // A device's inputs are a client's output ports.
    inputNames = clientsWithPorts(lister, JackPortIsOutput);
    outputNames = clientsWithPorts(lister, JackPortIsInput);
    return true;
}

bool JackDeviceType::listerLostItsServer() const noexcept
{
    // Another client's notice of the death comes first; the lister, never activated, learns of it
    // only when its own notice thread ends.
    return lister != nullptr
           && (JackClientsOfProcess::serverLosses() != serverLossesWhenListerOpened
               || (listerNoticeThread != JackLibraryThreads::none && JackLibraryThreads::hasEnded(listerNoticeThread)));
}

bool JackDeviceType::releaseLister()
{
    if (lister == nullptr)
        return true;
    if (listerLostItsServer() && !JackLibraryThreads::hasEnded(listerNoticeThread))
        return false;
    jackLibrary().client_close(lister);
    JackLibraryThreads::forget(listerNoticeThread);
    listerNoticeThread = JackLibraryThreads::none;
    lister = nullptr;
    return true;
}

bool JackDeviceType::releaseClientIfServerGone()
{
    return !listerLostItsServer() || releaseLister();
}

void JackDeviceType::scanForDevices()
{
    scan(false);
}

bool JackDeviceType::checkWhetherTheServerIsBack()
{
    if (!JackClientsOfProcess::serverLost())
        return false;
    const int lossesBefore = JackClientsOfProcess::serverLosses();
    // A server still starting may take a client and fail it half way; it is back once it lists
    // its devices.
    if (!scan(true) || (outputNames.isEmpty() && inputNames.isEmpty()))
        return false;
    JackClientsOfProcess::noteServerBack(lossesBefore);
    tellListenersServerIsBack(serverBackRetries);
    return true;
}

void JackDeviceType::tellListenersServerIsBack(int retriesLeft)
{
    activationsWhenTold = JackClientsOfProcess::activations();
    toldAt = juce::Time::getMillisecondCounterHiRes();
    retriesWhileNoDeviceOpens = retriesLeft;
    callDeviceChangeListeners();
}

// A listener busy with a recovery of its own when told, or taking the news for the echo of one
// that failed, lets it pass: it is told again while no device of the type has opened since.
void JackDeviceType::remindListenersUntilADeviceOpens()
{
    if (retriesWhileNoDeviceOpens <= 0)
        return;
    if (JackClientsOfProcess::activations() != activationsWhenTold)
    {
        retriesWhileNoDeviceOpens = 0;
        return;
    }
    if (juce::Time::getMillisecondCounterHiRes() - toldAt >= serverBackRetryMs)
        tellListenersServerIsBack(retriesWhileNoDeviceOpens - 1);
}

juce::StringArray JackDeviceType::channelNames(const juce::String& deviceName, bool input) const
{
    if (lister == nullptr || listerLostItsServer())
        return {};
    return JackAudioDevice::channelNamesOfPeer(lister, deviceName, input);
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
    return new JackAudioDevice(inputDeviceName, outputDeviceName);
}

} // namespace nolk::audio
