/*
 * Asks the framework for the system's MIDI ports afresh on each call and keeps no list here, while
 * switching an input goes through the device manager.
 */
#include "audio/devices/MidiDevicePorts.h"

namespace nolk::audio
{

juce::Array<juce::MidiDeviceInfo> SystemMidiDevicePorts::availableInputs() const
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> SystemMidiDevicePorts::availableOutputs() const
{
    return juce::MidiOutput::getAvailableDevices();
}

void SystemMidiDevicePorts::setInputEnabled(const juce::String& identifier, bool enabled)
{
    deviceManager.setMidiInputDeviceEnabled(identifier, enabled);
}

} // namespace nolk::audio
