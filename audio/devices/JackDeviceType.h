#pragma once

#include "audio/devices/JackClientsOfProcess.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The JACK device type: the server's clients with audio ports are its devices ("system" is the
// sound card), listed by a client of its own that it keeps while its server runs: each client
// that closes sends every other one a notice, and the device's client closed while busy with
// such a notice would lock the library (see JackLibraryThreads). After a server died it asks every
// quarter second whether one runs again, and when it does it scans and tells its listeners
// (the device manager), so a recovery reconnects without waiting for a watchdog; it tells them
// again each second (a few times) while no device of its has opened since.
class JackDeviceType final : public juce::AudioIODeviceType,
                             private juce::Timer,
                             private JackClientsOfProcess::Owner
{
public:
    static constexpr const char* scanClientName = "Nolk Studio scan";
    static constexpr int serverReturnPollMs = 250;
    static constexpr double serverBackRetryMs = 1000.0;
    static constexpr int serverBackRetries = 4;

    JackDeviceType();
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // A device's channel names without a device: one made only to read them would be a second
    // client of the server beside the application's own, with ports of its own. Read through the
    // client of the last scan; none when that found no server.
    juce::StringArray channelNames(const juce::String& deviceName, bool input) const;

    // The poll's steps: whether a server came back with devices (and the listeners were told),
    // and else the reminder while no device opened since.
    bool checkWhetherTheServerIsBack();
    void remindListenersUntilADeviceOpens();

private:
    void timerCallback() override
    {
        if (!checkWhetherTheServerIsBack())
            remindListenersUntilADeviceOpens();
    }
    // Lists the devices through the lister, opened first when needed; whether it could.
    bool scan(bool quietly);
    bool releaseClientIfServerGone() override;
    // Whether no lister is left: one whose server died stays until the library is done with it.
    bool releaseLister();
    bool listerLostItsServer() const noexcept;
    void tellListenersServerIsBack(int retriesLeft);

    juce::StringArray inputNames, outputNames;
    int activationsWhenTold = 0;
    double toldAt = 0.0;
    int retriesWhileNoDeviceOpens = 0;
    int scans = 0;
    jack_client_t* lister = nullptr;
    int listerNoticeThread = -1;
    int serverLossesWhenListerOpened = 0;
};

} // namespace nolk::audio
