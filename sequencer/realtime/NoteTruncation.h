#pragma once

namespace nolk::sequencer
{

struct PatternPlaybackSnapshot;

// Ends every note no later than the next note-on of another event in its lane: the same pad
// and key, or for MIDI notes the same instrument track and key. In a looping snapshot the
// next note-on may be one of the next pass, playLengthTicks later. Only note-off ticks change.
// Sorting the note-ons by lane keeps a rebuild after each edit at n log n for 16384 triggers.
void truncateNotesAtNextNoteOn(PatternPlaybackSnapshot& snapshot);

} // namespace nolk::sequencer
