#pragma once

#include "audio/devices/WatchedAudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace nolk::audio
{

// The framework's ALSA device type, with two changes. Its devices are watched (WatchedAudioDevice):
// ten times a second it looks at the open one, and one whose blocks stopped (the sound server
// behind ALSA's default device went) is reported, so that the device manager's listeners recover
// at once rather than after the watchdog's checks; while that device is not replaced it asks every
// half second whether a device of the same names opens again, and when one does it tells the
// listeners (again four times a second for two seconds, while none has opened since). And the PCMs that play
// into a JACK server are no devices: the application's own JACK type reaches that server, and a
// second JACK client of the process (the bridge's) is what breaks the client library.
class WatchedAlsaDeviceType final : public juce::AudioIODeviceType, private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr double probeIntervalMs = 500.0;
    static constexpr double backRetryMs = 250.0;
    static constexpr int backRetries = 8;

    explicit WatchedAlsaDeviceType(std::unique_ptr<juce::AudioIODeviceType> alsa);
    ~WatchedAlsaDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return inner->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // One look at the open device, as the timer takes it (tests call it themselves): whether the
    // listeners were told anything.
    bool poll();

private:
    void timerCallback() override { poll(); }
    // Whether a device of these names opens now (made, asked and dropped again).
    bool devicesOpenAgain(const juce::String& outputName, const juce::String& inputName);
    void tellListeners(int retriesLeft);

    std::unique_ptr<juce::AudioIODeviceType> inner;
    juce::StringArray inputNames, outputNames;
    // The devices this type made that still exist (the manager's current one among them).
    const std::shared_ptr<WatchedAudioDevice::Family> made = std::make_shared<WatchedAudioDevice::Family>();

    // The stalled device's names, while no device of the type has opened since.
    juce::String lostOutputName, lostInputName;
    bool waitingForReturn = false;
    double probedAtMs = 0.0;
    int retriesLeft = 0;
    double toldAtMs = 0.0;
    int openedWhenTold = 0;
};

} // namespace nolk::audio
