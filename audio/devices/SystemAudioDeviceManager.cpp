#include "audio/devices/SystemAudioDeviceManager.h"

#include "audio/devices/JackAudioDevice.h"
#include "audio/devices/JackDeviceType.h"

namespace nolk::audio
{

void SystemAudioDeviceManager::createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes(types);
    for (int index = 0; index < types.size(); ++index)
        if (types[index]->getTypeName() == JackAudioDevice::typeName)
        {
            types.set(index, new JackDeviceType(), true);
            return;
        }
    types.add(new JackDeviceType());
}

} // namespace nolk::audio
