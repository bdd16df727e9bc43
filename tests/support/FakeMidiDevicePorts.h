#pragma once

#include "audio/devices/MidiDevicePorts.h"

#include <set>

namespace nolk::test
{

// MIDI ports a test lists and unplugs at will, and which of them are enabled.
class FakeMidiDevicePorts final : public audio::MidiDevicePorts
{
public:
    juce::Array<juce::MidiDeviceInfo> inputs;
    juce::Array<juce::MidiDeviceInfo> outputs;
    std::set<juce::String> enabled;

    juce::Array<juce::MidiDeviceInfo> availableInputs() const override { return inputs; }
    juce::Array<juce::MidiDeviceInfo> availableOutputs() const override { return outputs; }
    void setInputEnabled(const juce::String& identifier, bool enable) override
    {
        if (enable)
            enabled.insert(identifier);
        else
            enabled.erase(identifier);
    }

    void unplug(const juce::String& identifier)
    {
        inputs.removeIf([&identifier](const auto& port) { return port.identifier == identifier; });
    }
};

} // namespace nolk::test
