#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The MIDI ports the device settings list and enable. The system's ports by default; tests put
// scripted ports in their place, since this machine has no MIDI sequencer to make real ones.
class MidiDevicePorts
{
public:
    virtual ~MidiDevicePorts() = default;

    virtual juce::Array<juce::MidiDeviceInfo> availableInputs() const = 0;
    virtual juce::Array<juce::MidiDeviceInfo> availableOutputs() const = 0;
    virtual void setInputEnabled(const juce::String& identifier, bool enabled) = 0;
};

// The system's ports, enabled through the device manager.
class SystemMidiDevicePorts final : public MidiDevicePorts
{
public:
    explicit SystemMidiDevicePorts(juce::AudioDeviceManager& deviceManager) : deviceManager(deviceManager) {}

    juce::Array<juce::MidiDeviceInfo> availableInputs() const override;
    juce::Array<juce::MidiDeviceInfo> availableOutputs() const override;
    void setInputEnabled(const juce::String& identifier, bool enabled) override;

private:
    juce::AudioDeviceManager& deviceManager;
};

} // namespace nolk::audio
