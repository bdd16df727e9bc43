/*
 * Decides which recording input ids count as valid and turns audio and MIDI input ids into the
 * text shown for them. Audio ids are first looked up in the listed sources, and one that is not
 * found there is read as a device channel. MIDI ids are matched against the device identifiers.
 * The functions keep no state, so a result is only as current as the list passed in.
 */
#include "desktop/controller/DesktopRecordingInputLabels.h"

#include "audio/engine/RecordingInputSource.h"
#include "platform/UnicodeText.h"

namespace nolk::desktop
{

namespace
{
// Channels are numbered from 0, so the highest one accepted is 15.
constexpr int deviceInputChannelLimit = 16;

juce::String deviceName(const juce::MidiDeviceInfo& device)
{
    // The identifier stands in for a missing name, so a menu entry is blank only if both are
    // empty.
    return device.name.isNotEmpty() ? device.name : device.identifier;
}
} // namespace

std::vector<audio::RecordingInputSourceChoice> recordingInputSourcesWithSystemAudio(
    std::vector<audio::RecordingInputSourceChoice> sources, bool systemAudioSupported)
{
    for (auto& source : sources)
        if (source.id == audio::systemAudioRecordingSourceId)
            source.available = systemAudioSupported;
    return sources;
}

std::optional<audio::RecordingInputSourceChoice> recordingInputSourceForId(
    const std::vector<audio::RecordingInputSourceChoice>& listed, const juce::String& sourceId)
{
    for (const auto& source : listed)
        if (source.id == sourceId)
            return source;
    return std::nullopt;
}

bool isValidRecordingInputSourceId(const std::vector<audio::RecordingInputSourceChoice>& listed,
                                   const juce::String& sourceId)
{
    // A listed source is settled by its own flag: when unavailable it is refused here, even if its
    // id also names a device channel.
    if (const auto source = recordingInputSourceForId(listed, sourceId))
        return source->available;
    // A negative channel means the id names no device input, hence the lower bound.
    const auto channel = audio::deviceRecordingInputSourceChannel(sourceId);
    return channel >= 0 && channel < deviceInputChannelLimit;
}

juce::String recordingInputSourceLabel(const std::vector<audio::RecordingInputSourceChoice>& listed,
                                       const juce::String& sourceId)
{
    if (const auto source = recordingInputSourceForId(listed, sourceId))
    {
        // Cuts at the first separator: "A - B - C" gives "A". A label that begins with the
        // separator would leave nothing, so it is shown whole.
        const auto separator = source->label.indexOf(" - ");
        const auto head = separator >= 0 ? source->label.substring(0, separator) : source->label;
        return head.isNotEmpty() ? head : source->label;
    }
    const auto channel = audio::deviceRecordingInputSourceChannel(sourceId);
    if (channel < 0)
        return sourceId.isEmpty() ? juce::String("INPUT") : platform::upperCaseText(sourceId);
    if (audio::isDeviceMonoRecordingSource(sourceId))
        return "DEVICE " + juce::String(channel + 1) + "M";
    // Labels count from 1: channel 0 reads "1/2" as a pair, and channel 3 reads "4M" as mono.
    return "DEVICE " + juce::String(channel + 1) + "/" + juce::String(channel + 2);
}

juce::String instrumentTrackMidiInputSourceLabel(const juce::Array<juce::MidiDeviceInfo>& devices,
                                                 const juce::String& sourceId)
{
    if (sourceId.isEmpty())
        return "ALL MIDI + KEYBOARD";
    if (sourceId == internalKeyboardMidiInputSourceId)
        return "INTERNAL KEYBOARD";
    for (const auto& device : devices)
        if (device.identifier == sourceId)
            return deviceName(device);
    // The id of a device that is no longer connected stays visible instead of turning blank.
    return sourceId;
}

std::vector<TimelineInputChoice> midiInputSourceChoicesForTimeline(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    std::vector<TimelineInputChoice> choices;
    for (const auto& device : devices)
        choices.push_back({ device.identifier, deviceName(device) });
    return choices;
}

} // namespace nolk::desktop
