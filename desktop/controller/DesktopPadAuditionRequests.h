#pragma once

#include "audio/engine/PadAuditionRequest.h"
#include "runtime/PadPlaybackDescriptor.h"
#include "ui/pads/PadAuditionRequests.h"

#include <vector>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::desktop
{

// The engine requests that play a pad, by the pad's source. Auditions carry the hit's chord;
// sequencer slots play single notes at full key with trigger id 0.

// A sample pad as its descriptor says, at key offset semitoneOffset.
audio::PadAuditionRequest samplePadAuditionRequest(const runtime::PadPlaybackDescriptor& descriptor,
                                                   int semitoneOffset, int triggerId, float velocityGain);
// A hosted-instrument pad: the engine plays note padNoteMidi + semitoneOffset.
audio::PadAuditionRequest instrumentPadAuditionRequest(const domain::PadTrackModel& pad,
                                                       const domain::ExternalPluginInsertState& instrument,
                                                       int semitoneOffset, int triggerId, float velocityGain);
// An external-instrument pad, for the sequencer's slot (hand auditions bypass the engine).
audio::PadAuditionRequest midiInstrumentPadAuditionRequest(const domain::PadTrackModel& pad,
                                                           const domain::MidiInstrumentSource& instrument,
                                                           int semitoneOffset, int triggerId, float velocityGain);

// The notes a hit plays over a root note: the root plus the offset plus each of its first five
// chord intervals, or plus nothing when it has none. Not clamped.
std::vector<int> auditionNotes(const ui::PadAuditionRequest& hit, int rootNote);
// The hit's first five chord intervals and their count.
void applyChordIntervals(audio::PadAuditionRequest& request, const ui::PadAuditionRequest& hit);
// A note played in NOTES mode (trigger ids 400..527) on a polyphonic pad sounds with at least
// 16 voices, so a melody does not cut itself off; other hits keep the pad's setting.
void applyNotesKeyVoiceRule(audio::PadAuditionRequest& request);
// clamp(velocity, 1, 127) / 127: a sequencer slot never plays silently.
float sequencerVelocityGain(int velocity);

} // namespace nolk::desktop
