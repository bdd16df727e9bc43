#pragma once

#include "domain/SharedText.h"
#include "sequencer/Pattern.h"
#include "sequencer/Sequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nolk::audio
{
struct SequencerStateValue;
}

namespace nolk::runtime
{
class SessionSequencerEngine;
}

namespace nolk::sequencer
{
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace nolk::sequencer

namespace nolk::desktop
{

// The patterns and sequences as the engines hold them: immutable values, so a snapshot costs a
// pointer each and the same object in two snapshots is the same content.
using SequencerPatternUndoSnapshots = std::map<std::uint64_t, std::shared_ptr<const sequencer::Pattern>>;
using SequencerSequenceUndoSnapshots = std::map<std::uint8_t, std::shared_ptr<const sequencer::Sequence>>;

// The sequencer as an undo step sees it: the whole state as text (what the project stores and
// what names the step's audio), the same state as a kept value (what a step restores, when
// there is one), and every pattern and sequence (what decides whether and how a step is named).
struct SequencerUndoState
{
    domain::SharedText json;
    std::shared_ptr<const audio::SequencerStateValue> value;
    SequencerPatternUndoSnapshots patterns;
    SequencerSequenceUndoSnapshots sequences;
};

SequencerPatternUndoSnapshots currentSequencerPatternUndoSnapshots(const sequencer::SequencerPatternEngine& engine);
SequencerSequenceUndoSnapshots currentSequencerSequenceUndoSnapshots(const sequencer::SequencerSequenceEngine& engine);
SequencerUndoState currentSequencerUndoState(runtime::SessionSequencerEngine& engine);
// The same with the engine's text already written.
SequencerUndoState sequencerUndoStateWithText(runtime::SessionSequencerEngine& engine, domain::SharedText json);

// Every field of every pattern, its phrases and their events; a pattern object both hold is
// not looked into.
bool sequencerPatternUndoSnapshotsEqual(const SequencerPatternUndoSnapshots& a, const SequencerPatternUndoSnapshots& b);
// Every field of every sequence, with tempos within 0.001 BPM counting as equal; a sequence
// object both hold is not looked into.
bool sequencerSequenceUndoSnapshotsEqual(const SequencerSequenceUndoSnapshots& a,
                                         const SequencerSequenceUndoSnapshots& b);
bool sequencerSequencesEqual(const sequencer::Sequence& a, const sequencer::Sequence& b);
bool sequencerTemposEqual(double a, double b);

} // namespace nolk::desktop
