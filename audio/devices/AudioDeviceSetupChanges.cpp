/*
 * Edits a caller's AudioDeviceSetup in place and reads a pair back from a channel mask. Nothing
 * here touches the device manager, so a change takes effect only once the caller applies the
 * setup.
 */
#include "audio/devices/AudioDeviceSetupChanges.h"

namespace nolk::audio
{

namespace
{
constexpr int maximumChannels = 64;
}

void closeInput(juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    setup.inputDeviceName = {};
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
}

void openAllInputs(juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    setup.inputChannels.clear();
    setup.inputChannels.setRange(0, maximumChannels, true);
    setup.useDefaultInputChannels = false;
}

void setOutputPair(juce::AudioDeviceManager::AudioDeviceSetup& setup, int start)
{
    setup.outputChannels.clear();
    // A negative start counts as 0, so -1 enables channels 0 and 1.
    setup.outputChannels.setRange(juce::jmax(start, 0), 2, true);
    setup.useDefaultOutputChannels = false;
}

int firstEnabledChannelPair(const juce::BigInteger& channels)
{
    // Steps by two: channels 1 and 2 enabled alone straddle two pairs, so the answer is 0, the
    // same as for an empty mask.
    for (int channel = 0; channel < maximumChannels - 1; channel += 2)
        if (channels[channel] && channels[channel + 1])
            return channel;
    return 0;
}

} // namespace nolk::audio
