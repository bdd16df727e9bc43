#pragma once

#include <optional>
#include <string>

namespace nolk::runtime
{

// What an audio-to-MIDI extraction of a timeline clip listens for.
enum class TimelineAudioMidiExtractionMode : int
{
    drums = 0,
    chords = 1,
    melody = 2,
};

// "DRUMS", "CHORDS", or "MELODY" for every other value.
std::string timelineAudioMidiExtractionModeName(TimelineAudioMidiExtractionMode mode);

// Trimmed and lower-cased "drums", "chords" or "melody"; nothing for any other text.
std::optional<TimelineAudioMidiExtractionMode> timelineAudioMidiExtractionModeFromString(const std::string& text);

} // namespace nolk::runtime
