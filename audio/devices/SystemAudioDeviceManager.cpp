#include "audio/devices/SystemAudioDeviceManager.h"

#include "audio/devices/JackAudioDevice.h"
#include "audio/devices/JackDeviceType.h"
#include "audio/devices/WatchedAlsaDeviceType.h"

namespace nolk::audio
{

void SystemAudioDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
    for (int index = types.size(); --index >= 0;)
    {
        if (types[index]->getTypeName() == JackAudioDevice::typeName)
            types.remove(index);
        else if (types[index]->getTypeName() == alsaTypeName)
        {
            std::unique_ptr<juce::AudioIODeviceType> alsa(types.removeAndReturn(index));
            types.insert(index, new WatchedAlsaDeviceType(std::move(alsa)));
        }
    }
    // First, so that a running JACK server is the default: its type lists devices only while a
    // server runs, and the ALSA plug-ins of a desktop (a bridge into JACK, the sound server's
    // PCM) would otherwise be taken before it.
    types.insert(0, new JackDeviceType());
}

} // namespace nolk::audio
