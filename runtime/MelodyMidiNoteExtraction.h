#pragma once

#include "runtime/MelodyNoteJoining.h"
#include "runtime/SampleAnalysisAudio.h"
#include "runtime/TimelineAudioMidiExtraction.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace nolk::runtime
{

// One pitch per 2048-sample frame (hop 512) of the audio, octave jumps folded back towards the
// frame before, then a five-frame median of the voiced notes. Nothing when cancelled.
std::vector<PitchObservation> melodyPitchObservations(const SampleAnalysisAudio& audio,
                                                      const std::atomic<bool>* cancelFlag);

// The melody of a clip's analysis audio as a monophonic line of at most 512 notes in time
// order. Nothing when the cancel flag is raised while it runs, for fewer than 2048 samples, a
// peak of 0.0001 or less, or a clip without length.
std::vector<TimelineAudioMidiExtractionNote> extractMelodyMidiNotes(const SampleAnalysisAudio& audio,
                                                                    std::int64_t clipLengthTicks,
                                                                    const std::atomic<bool>* cancelFlag);

} // namespace nolk::runtime
