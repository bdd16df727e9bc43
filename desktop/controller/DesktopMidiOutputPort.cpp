/*
 * Opens a system MIDI output through JUCE and wraps it as a port; a device that does not open
 * gives null instead of a port.
 */
#include "desktop/controller/DesktopMidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::desktop
{

namespace
{
class SystemMidiOutputPort final : public DesktopMidiOutputPort
{
public:
    // The device must not be null: sending uses it without a check, so the opener below tests
    // first.
    explicit SystemMidiOutputPort(std::unique_ptr<juce::MidiOutput> deviceToUse) : device(std::move(deviceToUse)) {}
    void sendMessageNow(const juce::MidiMessage& message) override { device->sendMessageNow(message); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};
} // namespace

std::unique_ptr<DesktopMidiOutputPort> openSystemMidiOutput(const juce::String& identifier)
{
    auto device = juce::MidiOutput::openDevice(identifier);
    if (device == nullptr)
        return nullptr;
    return std::make_unique<SystemMidiOutputPort>(std::move(device));
}

} // namespace nolk::desktop
