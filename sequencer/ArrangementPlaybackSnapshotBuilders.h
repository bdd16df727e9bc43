#pragma once

#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include <cstdint>

namespace nolk::sequencer
{

class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSongEngine;

// How a build of the song, the arrangement or a clip preview ended. A song too busy for the
// largest snapshot is told apart from one with nothing to play, so that the caller can say so.
enum class ArrangementSnapshotStatus : std::uint8_t
{
    built,
    nothingToPlay,    // no end on the timeline, no clip listed, no such MIDI clip
    unplayableSource, // the song's blocks name records or sources that do not exist
    tooManyNotes,     // more than PatternPlaybackSnapshot::largestNoteCapacity notes
};

// Builders of the song timeline, on the message thread, into a caller-owned snapshot: pad
// clips play their linked or local events, cut at their windows and at the snapshot's end, a
// linked clip looping its pattern at the pattern's own length; MIDI clips play their notes for
// their instrument tracks. A snapshot grows here, on the message thread, when the content has
// more notes than it holds. The bool forms are true exactly for `built`; after anything else
// the snapshot must not be published. They read the engines and change nothing.

// All pad clips and unmuted MIDI clips up to the song end; gaps, overlaps, detached clips and
// audio-only songs play as they are. With the loop on, the snapshot ends at the loop end and
// repeats from the loop start.
bool buildSequenceSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                       const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                                       std::int64_t loopLengthTicks, std::uint64_t revision,
                                       PatternPlaybackSnapshot& snapshot);
bool buildSequenceSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                       const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                                       std::int64_t loopLengthTicks, std::uint64_t revision,
                                       PatternPlaybackSnapshot& snapshot, ArrangementSnapshotStatus& status);
// The same as buildSequenceSongPlaybackSnapshot.
bool buildSongPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                               const SequencerSongEngine& song, bool loopEnabled, std::int64_t loopStartTick,
                               std::int64_t loopLengthTicks, std::uint64_t revision, PatternPlaybackSnapshot& snapshot);

// The same content up to the end of the arrangement's last item of any kind.
bool buildArrangementPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                      bool loopEnabled, std::int64_t loopStartTick, std::int64_t loopLengthTicks,
                                      std::uint64_t revision, PatternPlaybackSnapshot& snapshot);
bool buildArrangementPlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                      bool loopEnabled, std::int64_t loopStartTick, std::int64_t loopLengthTicks,
                                      std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                      ArrangementSnapshotStatus& status);

// Only the listed pad clips, once, up to the end of the last of them.
bool buildArrangementPadClipPlaybackSnapshot(const SequencerPatternEngine& patterns,
                                             const SequencerArrangementEngine& arrangement, const std::uint64_t* clipIds,
                                             int clipCount, std::uint64_t revision, PatternPlaybackSnapshot& snapshot);
bool buildArrangementPadClipPlaybackSnapshot(const SequencerPatternEngine& patterns,
                                             const SequencerArrangementEngine& arrangement, const std::uint64_t* clipIds,
                                             int clipCount, std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                             ArrangementSnapshotStatus& status);

// One MIDI clip, muted or not, once.
bool buildArrangementMidiClipPlaybackSnapshot(const SequencerArrangementEngine& arrangement, std::uint64_t midiClipId,
                                              std::uint64_t revision, PatternPlaybackSnapshot& snapshot);
bool buildArrangementMidiClipPlaybackSnapshot(const SequencerArrangementEngine& arrangement, std::uint64_t midiClipId,
                                              std::uint64_t revision, PatternPlaybackSnapshot& snapshot,
                                              ArrangementSnapshotStatus& status);

} // namespace nolk::sequencer
