/*
 * Turns a JUCE audio device into short texts and decides whether it can be used for playback. The
 * two list labels share one bracket formatter and feed the long state line, while the summary
 * leaves the offered rates and sizes out. Nothing here keeps state: each call reads the device
 * afresh.
 */
#include "desktop/controller/DesktopAudioDeviceReport.h"

namespace nolk::desktop
{

namespace
{

template <typename Value, typename Format>
juce::String bracketedList(const juce::Array<Value>& values, Format&& format)
{
    juce::StringArray texts;
    for (const auto& value : values)
        texts.add(format(value));
    // The comma goes only between texts, so a single value gives "[512]".
    return "[" + texts.joinIntoString(",") + "]";
}

} // namespace

juce::String sampleRateListLabel(const juce::Array<double>& rates)
{
    // Rates of 44100.0 and 48000.0 give "[44100,48000]".
    return bracketedList(rates, [](double rate) { return juce::String(rate, 0, false); });
}

juce::String bufferSizeListLabel(const juce::Array<int>& sizes)
{
    return bracketedList(sizes, [](int size) { return juce::String(size); });
}

// The null check comes first and the chain stops at the first false part, so a null pointer is
// never dereferenced. Active inputs do not count.
bool isAudioDeviceUsable(juce::AudioIODevice* device)
{
    // A device left open without a rate (a sound server's client whose server died) never calls back.
    return device != nullptr && device->isOpen() && device->getCurrentSampleRate() > 0.0
           && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

juce::String audioDeviceStateLine(juce::AudioIODevice* device, const juce::String& reason)
{
    if (device == nullptr)
        return "Nolk Studio desktop audio: no active device reason=" + reason;

    // The inputs and outputs are the set bits of the active channel masks, not what the device
    // offers: bits 0 and 1 set give 2.
    return "Nolk Studio desktop audio: active reason=" + reason + " name=" + device->getName()
           + " sampleRate=" + juce::String(device->getCurrentSampleRate())
           + " blockSize=" + juce::String(device->getCurrentBufferSizeSamples())
           + " inputs=" + juce::String(device->getActiveInputChannels().countNumberOfSetBits())
           + " outputs=" + juce::String(device->getActiveOutputChannels().countNumberOfSetBits())
           + " availableSampleRates=" + sampleRateListLabel(device->getAvailableSampleRates())
           + " availableBufferSizes=" + bufferSizeListLabel(device->getAvailableBufferSizes());
}

juce::String audioDeviceSummary(juce::AudioIODevice* device, const audio::SafeAudioDeviceStatus& status)
{
    // Without a device the coordinator's status is the only source; with one, the status is not
    // read.
    if (device == nullptr)
        return "none state=" + status.state + " reason=" + status.reason;

    return device->getName() + " open=" + (device->isOpen() ? "true" : "false")
           + " sampleRate=" + juce::String(device->getCurrentSampleRate())
           + " bufferSize=" + juce::String(device->getCurrentBufferSizeSamples())
           + " inputs=" + juce::String(device->getActiveInputChannels().countNumberOfSetBits())
           + " outputs=" + juce::String(device->getActiveOutputChannels().countNumberOfSetBits());
}

} // namespace nolk::desktop
