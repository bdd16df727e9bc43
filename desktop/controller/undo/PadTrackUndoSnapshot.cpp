/*
 * Copies a pad's undoable state out of the model and compares two such copies from the top down:
 * snapshot, source, sample, chop cues. The chop cues need their own comparison because slots
 * beyond the cue count may differ between pads that count as equal.
 */
#include "desktop/controller/undo/PadTrackUndoSnapshot.h"

#include "domain/PadTrackModel.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

PadTrackUndoSnapshot padUndoSnapshotOf(const domain::PadTrackModel& pad)
{
    // The order follows the fields of PadTrackUndoSnapshot: source, mix, inserts.
    return { pad.source(), pad.mixState(), pad.insertChain() };
}

std::optional<PadTrackUndoSnapshot> padUndoSnapshotFor(const runtime::ProjectSession& session,
                                                       const domain::PadTrackId& padTrackId)
{
    const auto* pad = session.findPadTrack(padTrackId);
    if (pad == nullptr)
        return std::nullopt;
    return padUndoSnapshotOf(*pad);
}

bool chopCuePointsEqual(const domain::ChopCuePoints& a, const domain::ChopCuePoints& b)
{
    if (a.creationMode != b.creationMode || a.cueCount != b.cueCount)
        return false;
    // The counts are equal here, so one bound serves both, and the cap keeps the index below
    // maximumCueCount. With a count of 3, slots 0 to 2 are compared and slot 3 is ignored.
    const int compared = std::min(a.cueCount, domain::ChopCuePoints::maximumCueCount);
    for (int index = 0; index < compared; ++index)
        if (a.cuePositionsNormalized[static_cast<std::size_t>(index)]
            != b.cuePositionsNormalized[static_cast<std::size_t>(index)])
            return false;
    return true;
}

bool audioSampleSourcesEqual(const domain::AudioSampleSource& a, const domain::AudioSampleSource& b)
{
    return a.asset == b.asset && a.metadata == b.metadata && a.playback == b.playback && a.analysis == b.analysis
           && chopCuePointsEqual(a.chop, b.chop);
}

bool padSourcesEqual(const domain::PadSource& a, const domain::PadSource& b)
{
    if (a.kind != b.kind || a.audioSample.has_value() != b.audioSample.has_value()
        || a.instrumentPlugin.has_value() != b.instrumentPlugin.has_value()
        || a.midiInstrument.has_value() != b.midiInstrument.has_value())
        return false;
    // Both sides hold the same payloads by now, so testing a is enough before reading b. The first
    // payload found decides; two sources without a payload are equal.
    if (a.audioSample)
        return audioSampleSourcesEqual(*a.audioSample, *b.audioSample);
    if (a.instrumentPlugin)
        return *a.instrumentPlugin == *b.instrumentPlugin;
    if (a.midiInstrument)
        return *a.midiInstrument == *b.midiInstrument;
    return true;
}

bool padUndoSnapshotsEqual(const PadTrackUndoSnapshot& a, const PadTrackUndoSnapshot& b)
{
    return padSourcesEqual(a.source, b.source) && a.mixState == b.mixState && a.insertChain == b.insertChain;
}

} // namespace nolk::desktop
