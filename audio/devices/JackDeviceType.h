#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The JACK device type: the server's clients with audio ports are its devices ("system" is the
// sound card), listed by a short-lived client of its own. After a server died it asks every
// quarter second whether one runs again, and when it does it scans and tells its listeners
// (the device manager), so a recovery reconnects without waiting for a watchdog; it tells them
// again each second (a few times) while no device of its has opened since.
class JackDeviceType final : public juce::AudioIODeviceType, private juce::Timer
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
    // Lists the devices through a short-lived client; whether one opened.
    bool scan(bool quietly);
    void tellListenersServerIsBack(int retriesLeft);

    juce::StringArray inputNames, outputNames;
    int activationsWhenTold = 0;
    double toldAt = 0.0;
    int retriesWhileNoDeviceOpens = 0;
    int scans = 0;
};

} // namespace nolk::audio
