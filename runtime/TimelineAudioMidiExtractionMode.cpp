/*
 * Converts extraction modes to upper-case names and reads such words back.
 */
#include "runtime/TimelineAudioMidiExtractionMode.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

std::string timelineAudioMidiExtractionModeName(TimelineAudioMidiExtractionMode mode)
{
    switch (mode)
    {
        case TimelineAudioMidiExtractionMode::drums: return "DRUMS";
        case TimelineAudioMidiExtractionMode::chords: return "CHORDS";
        // Also catches an integer cast to the enum that matches no enumerator, so naming always
        // gives a word, while parsing refuses unknown ones.
        default: return "MELODY";
    }
}

std::optional<TimelineAudioMidiExtractionMode> timelineAudioMidiExtractionModeFromString(const std::string& text)
{
    // Lower-casing lets the upper-case names returned above be read back as their modes.
    const auto word = juce::String::fromUTF8(text.c_str()).trim().toLowerCase();

    if (word == "drums")
        return TimelineAudioMidiExtractionMode::drums;
    if (word == "chords")
        return TimelineAudioMidiExtractionMode::chords;
    if (word == "melody")
        return TimelineAudioMidiExtractionMode::melody;
    return std::nullopt;
}

} // namespace nolk::runtime
