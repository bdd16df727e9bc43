#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The JACK device type: the server's clients with audio ports are its devices ("system" is the
// sound card), listed by a short-lived client of its own. After a server died it asks every
// quarter second whether one runs again, and when it does it scans and tells its listeners
// (the device manager), so a recovery reconnects without waiting for a watchdog.
class JackDeviceType final : public juce::AudioIODeviceType, private juce::Timer
{
public:
    static constexpr const char* scanClientName = "Nolk Studio scan";
    static constexpr int serverReturnPollMs = 250;

    JackDeviceType();
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // The poll's one step: whether a server came back (and the listeners were told).
    bool checkWhetherTheServerIsBack();

private:
    void timerCallback() override { checkWhetherTheServerIsBack(); }

    juce::StringArray inputNames, outputNames;
};

} // namespace nolk::audio
