#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The device manager of the application: the framework's device types of this system, with our
// own JACK type in place of the framework's (whose device keeps a dead server's client and
// hands it to the client library again), and the framework's ALSA type watched and without the
// PCMs that play into a JACK server (WatchedAlsaDeviceType).
class SystemAudioDeviceManager final : public juce::AudioDeviceManager
{
public:
    static constexpr const char* alsaTypeName = "ALSA";

protected:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

} // namespace nolk::audio
