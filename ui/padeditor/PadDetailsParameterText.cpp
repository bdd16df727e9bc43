/*
 * Converts domain values to display labels and derives the key that identifies a plug-in instance,
 * with fallbacks for absent data.
 */
#include "ui/padeditor/PadDetailsParameterText.h"

#include <algorithm>

namespace nolk::ui::padeditor
{

juce::String midiNoteName(int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Clamping comes first because a negative remainder would index before the table. Note 61
    // gives index 1 and octave 5 - 2, so "C#3".
    const auto kept = std::clamp(note, 0, 127);
    return juce::String(names[kept % 12]) + juce::String(kept / 12 - 2);
}

juce::String channelModeLabel(const domain::AudioSampleSource* sample)
{
    if (sample == nullptr || sample->metadata.numChannels < 2)
        return "MONO";
    switch (sample->playback.voice.channelMode)
    {
        case domain::AudioChannelMode::monoLeft:
            return "LEFT";
        case domain::AudioChannelMode::monoRight:
            return "RIGHT";
        case domain::AudioChannelMode::mono:
            return "MONO";
        // Modes not named above read as stereo.
        default:
            return "STEREO";
    }
}

juce::String externalPluginDisplayName(const domain::ExternalPluginInsertState& plugin)
{
    for (const auto* text : { &plugin.descriptiveName, &plugin.name, &plugin.identifier })
    {
        const auto trimmed = juce::String(*text).trim();
        if (trimmed.isNotEmpty())
            return trimmed;
    }
    return "INSTRUMENT";
}

std::string instrumentInstanceKey(const domain::ExternalPluginInsertState& plugin)
{
    // Tested for emptiness without trimming, unlike the display name: a shared id of blanks still
    // counts as a key.
    return plugin.sharedInstanceId.empty() ? plugin.identifier : plugin.sharedInstanceId;
}

} // namespace nolk::ui::padeditor
