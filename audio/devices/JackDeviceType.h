#pragma once

#include "audio/devices/JackServerConnection.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The JACK device type: the server's clients with audio ports are its devices ("system" is the
// sound card), listed through the process's one connection to the server (JackServerConnection),
// which opens in the background. Ten times a second it looks at the connection: when one becomes
// ready (a server came or came back, or a stalled client was replaced) it scans and tells its
// listeners (the device manager), so a recovery reconnects without waiting for a watchdog, and it
// tells them again four times a second (for two seconds) while no client has been activated since; when the
// server is gone it tells them too; and when the server's period or rate changed, the open
// device follows and they are told.
class JackDeviceType final : public juce::AudioIODeviceType, private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr double serverBackRetryMs = 250.0;
    static constexpr int serverBackRetries = 8;
    static constexpr std::chrono::milliseconds firstOpenLimit { 1000 };
    static constexpr double wakeUpWordsCheckMs = 1000.0;

    JackDeviceType();
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // A device's channel names without a device, read through the connection; none while there
    // is none.
    juce::StringArray channelNames(const juce::String& deviceName, bool input) const;

    // One look at the connection, as the timer takes it (tests call it themselves): whether the
    // listeners were told anything.
    bool poll();

private:
    void timerCallback() override { poll(); }
    void tellListenersServerIsBack(int retriesLeft);
    void remindListenersUntilAClientIsActivated();

    juce::StringArray inputNames, outputNames;
    bool firstScanDone = false;
    int readyCountSeen = 0;
    int activationsWhenTold = 0;
    double toldAt = 0.0;
    double wakeUpWordsCheckedAt = 0.0;
    int retriesWhileNoneIsActivated = 0;
};

} // namespace nolk::audio
