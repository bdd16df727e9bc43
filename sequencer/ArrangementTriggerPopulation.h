#pragma once

#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"

#include <cstdint>

namespace nolk::sequencer
{

// The steps the arrangement builders share. Both append to a snapshot whose header (play
// length above all) is already set, skip material that cannot play, and grow the snapshot
// when it is full. tickOffset is subtracted from every timeline tick.

// The notes of every pad clip, or only of the listed ones when clipIds is not null.
ArrangementSnapshotStatus populateArrangementPadTriggers(const SequencerPatternEngine& patterns,
                                                         const SequencerArrangementEngine& arrangement,
                                                         std::int64_t tickOffset, const std::uint64_t* clipIds,
                                                         int clipCount, PatternPlaybackSnapshot& snapshot);

// The notes of every unmuted MIDI clip, or of the one clip named (muted ones too when asked).
ArrangementSnapshotStatus populateArrangementMidiTriggers(const SequencerArrangementEngine& arrangement,
                                                          std::int64_t tickOffset, std::uint64_t onlyMidiClipId,
                                                          bool includeMuted, PatternPlaybackSnapshot& snapshot);

} // namespace nolk::sequencer
