/*
 * Implements the two shared helpers that need more than a forwarding call: one stores sequencer
 * state into the session, the other packs a stretch or bend into a job and hands it to the area.
 */
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"

namespace nolk::desktop
{

void TimelineTrackAreaGesture::markSequencerStateDirty() const
{
    // Without an engine there is no sequencer state to store.
    if (area.auditionEngine == nullptr)
        return;
    runtime::EngineSessionSequencer sequencer(*area.auditionEngine);
    area.session.markSequencerStateDirty(sequencer, false);
}

bool TimelineTrackAreaGesture::startAudioStretchJob(std::uint64_t clipId, bool bend, const juce::String& undoName,
                                                    std::int64_t startTick, std::int64_t lengthTicks,
                                                    std::int64_t anchorTick, std::int64_t targetTick) const
{
    TimelineTrackArea::AudioStretchJob job;
    job.clipId = clipId;
    // The waveform key is looked up here, so callers pass only the clip's id.
    job.waveformKey = area.waveformKeyForAudioClipId(clipId);
    job.bend = bend;
    job.undoName = undoName;
    return area.startAudioStretchJob(std::move(job), startTick, lengthTicks, anchorTick, targetTick);
}

} // namespace nolk::desktop
