#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace nolk::desktop
{

// One open MIDI output device. Sends may come from the rendering thread, so a port must send
// without blocking or allocating.
class DesktopMidiOutputPort
{
public:
    virtual ~DesktopMidiOutputPort() = default;
    virtual void sendMessageNow(const juce::MidiMessage& message) = 0;
};

// Opens the device with this identifier; null when it is absent or refuses.
using DesktopMidiOutputOpener = std::function<std::unique_ptr<DesktopMidiOutputPort>(const juce::String& identifier)>;

// The system's MIDI output devices.
std::unique_ptr<DesktopMidiOutputPort> openSystemMidiOutput(const juce::String& identifier);

} // namespace nolk::desktop
