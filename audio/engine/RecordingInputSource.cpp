/*
 * Translates between stored input ids and a channel number with a channel count, by prefix alone.
 * The two device prefixes differ right after "device", so no id matches both and the order of the
 * tests does not matter.
 */
#include "audio/engine/RecordingInputSource.h"

#include <algorithm>
#include <limits>

namespace nolk::audio
{

namespace
{
int decimalChannel(const juce::String& digits)
{
    // Signs and spaces are refused as well, so a negative result can only mean failure.
    if (digits.isEmpty() || ! digits.containsOnly("0123456789"))
        return -1;
    constexpr auto largest = std::numeric_limits<int>::max();
    int value = 0;
    for (const auto character : digits)
    {
        const int digit = static_cast<int>(character - '0');
        // Tested before multiplying, so the int cannot overflow: at 214748364 a further 7 still
        // fits and gives 2147483647, while an 8 returns the largest int.
        if (value > (largest - digit) / 10)
            return largest;
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

bool isDeviceMonoRecordingSource(const juce::String& sourceId)
{
    return sourceId.startsWith(deviceMonoRecordingSourcePrefix);
}

bool isDeviceStereoRecordingSource(const juce::String& sourceId)
{
    return sourceId.startsWith(deviceRecordingSourcePrefix);
}

int deviceRecordingInputSourceChannel(const juce::String& sourceId)
{
    if (isDeviceMonoRecordingSource(sourceId))
        return decimalChannel(sourceId.substring(juce::String(deviceMonoRecordingSourcePrefix).length()));
    if (isDeviceStereoRecordingSource(sourceId))
        return decimalChannel(sourceId.substring(juce::String(deviceRecordingSourcePrefix).length()));
    return -1;
}

int deviceRecordingInputSourceChannelCount(const juce::String& sourceId)
{
    // Looks only at the prefix: "device:x" counts 2 although its channel is -1.
    if (isDeviceMonoRecordingSource(sourceId))
        return 1;
    return isDeviceStereoRecordingSource(sourceId) ? 2 : 0;
}

juce::String deviceRecordingInputSourceId(int channel, int channelCount)
{
    return juce::String(channelCount < 2 ? deviceMonoRecordingSourcePrefix : deviceRecordingSourcePrefix)
           + juce::String(std::max(channel, 0));
}

} // namespace nolk::audio
