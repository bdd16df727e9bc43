#pragma once

#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// The pitch of one analysis frame of the melody detector. An unvoiced frame carries note 60,
// pitch 60, confidence 0 and level 0.
struct PitchObservation
{
    bool voiced { false };
    std::int32_t note { 60 };
    double pitch { 60.0 }; // fractional MIDI note after octave folding
    double confidence { 0.0 };
    double level { 0.0 };
    std::int64_t startSample { 0 };
    std::int64_t endSample { 0 };
};

// How sample positions of the observations become ticks of the clip.
struct MelodyNoteTiming
{
    double sampleRate { 0.0 };      // of the audio the observations were taken from
    double durationSeconds { 0.0 }; // what the clip's timeline length stands for
    std::int64_t clipLengthTicks { 0 };
};

inline constexpr std::size_t maximumMelodyNotes = 512;

// Joins frames into a monophonic line: a note goes on while its pitch stays within a semitone,
// ends after three unvoiced frames in a row, splits when two frames in a row move two or more
// semitones, and starts again when struck louder. Notes under 70 ms are dropped; at 512 notes
// the line stops. Nothing when the cancel flag is raised while it runs.
std::vector<TimelineAudioMidiExtractionNote> joinMelodyObservations(const std::vector<PitchObservation>& observations,
                                                                    const MelodyNoteTiming& timing,
                                                                    const std::atomic<bool>* cancelFlag);

} // namespace nolk::runtime
