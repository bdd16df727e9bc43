#pragma once

#include "sequencer/realtime/PatternPlaybackSnapshot.h"

#include <cstdint>

namespace nolk::sequencer
{

struct Pattern;
class SequencerPatternEngine;
class SequencerSequenceEngine;

// Builders flatten a playback source into a caller-owned snapshot on the message thread,
// resolving swing, nudge and note truncation once. Each starts with the common reset and
// returns true when the snapshot can be played; after false its content is unspecified and it
// must not be published. They read the engines and change nothing.

// One pattern, looping at its length. Fails for pattern id 0, an invalid timing, a pad outside
// 0..127, an event with id 0 or length < 1, or more than 8192 events.
bool buildPatternPlaybackSnapshot(const Pattern& pattern, std::uint64_t revision, PatternPlaybackSnapshot& snapshot);

// The patterns of one sequence, each played once from its slot's start, merged and looping at
// the sequence length. Fails for a missing sequence, a failing pattern, more than 8192 notes,
// or a sequence that yields no trigger.
bool buildSequencePlaybackSnapshot(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                                   std::uint8_t sequenceNumber, std::uint64_t revision, PatternPlaybackSnapshot& snapshot);

} // namespace nolk::sequencer
