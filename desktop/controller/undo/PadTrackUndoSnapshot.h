#pragma once

#include "domain/InsertEffectChain.h"
#include "domain/PadSource.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackMixState.h"

#include <optional>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// What an undo step of one pad restores: its source, mix and inserts.
struct PadTrackUndoSnapshot
{
    domain::PadSource source;
    domain::PadTrackMixState mixState;
    domain::InsertEffectChain insertChain;
};

PadTrackUndoSnapshot padUndoSnapshotOf(const domain::PadTrackModel& pad);
// The pad's current state, or nothing when no pad has the id.
std::optional<PadTrackUndoSnapshot> padUndoSnapshotFor(const runtime::ProjectSession& session,
                                                       const domain::PadTrackId& padTrackId);

// Floating-point fields compare as IEEE values: a NaN equals nothing, so a pad holding one
// never matches its baseline. Only the payload the source kind uses is compared.
bool padUndoSnapshotsEqual(const PadTrackUndoSnapshot& a, const PadTrackUndoSnapshot& b);
// The sample with its chop cues compared as chopCuePointsEqual does.
bool audioSampleSourcesEqual(const domain::AudioSampleSource& a, const domain::AudioSampleSource& b);
// Mode, count and the positions below the count; positions beyond it are leftovers.
bool chopCuePointsEqual(const domain::ChopCuePoints& a, const domain::ChopCuePoints& b);
// Whether the two sources hold the same kind, the same payloads and an equal compared payload.
bool padSourcesEqual(const domain::PadSource& a, const domain::PadSource& b);

} // namespace nolk::desktop
