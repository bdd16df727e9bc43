/*
 * Stretches the clips that hold their tempo after a tempo gesture, one clip at a time, and then
 * closes that gesture. Starting collects the clip ids and requests the first stretch; each
 * completion requests the next, and when none is left the timeline is repainted and the undo
 * gesture finished under the stored name. A start that returns false leaves the closing of the
 * gesture to the caller.
 */
#include "desktop/controller/DesktopHeldTempoStretches.h"

#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::desktop
{

DesktopHeldTempoStretches::DesktopHeldTempoStretches(Sources sourcesToUse) : sources(std::move(sourcesToUse))
{
}

// Completions hold only a weak pointer to this flag, so one that arrives after destruction does
// not touch the object.
DesktopHeldTempoStretches::~DesktopHeldTempoStretches()
{
    *alive = false;
}

bool DesktopHeldTempoStretches::startHeldTempoAudioClipStretchesForTempoGesture(const juce::String& name)
{
    // A run already under way keeps its own name and clip list.
    if (active >= 1)
        return false;

    std::vector<std::uint64_t> clipIds;
    const auto& arrangement = sources.sequencer.sequencerArrangement();
    for (int i = 0; i < arrangement.getAudioClipCount(); ++i)
        if (const auto* clip = arrangement.getAudioClipAt(i); clip != nullptr && clip->audioClipId != 0
                                                              && clip->holdTempo && clip->timelineLengthTicks > 0
                                                              && clip->sourceLengthSamples > 0)
            clipIds.push_back(clip->audioClipId);
    if (clipIds.empty())
        return false;

    // Both are set before the first request because its completion reads them; if no stretch
    // starts they are cleared again.
    gestureName = name;
    pendingClipIds = std::move(clipIds);
    if (startNextHeldTempoAudioClipStretchForTempoGesture())
        return true;
    gestureName.clear();
    pendingClipIds.clear();
    return false;
}

bool DesktopHeldTempoStretches::startNextHeldTempoAudioClipStretchForTempoGesture()
{
    while (!pendingClipIds.empty())
    {
        // Taken off the list before the request, so a clip is tried once and a refused one cannot
        // hold up the rest.
        const auto clipId = pendingClipIds.front();
        pendingClipIds.erase(pendingClipIds.begin());
        // Ids are kept, not pointers: the clip may be gone by the time its turn comes, and its
        // position and length are read fresh.
        const auto* clip = sources.sequencer.sequencerArrangement().findAudioClip(clipId);
        if (clip == nullptr)
            continue;
        const auto status = sources.session.requestTimelineAudioClipStretch(
            sources.sequencer, clipId, clip->timelineStartTick, clip->timelineLengthTicks,
            [this, weakAlive = std::weak_ptr<bool>(alive), clipId](runtime::TimelineAudioStretchCompletion completion) {
                if (const auto living = weakAlive.lock(); living != nullptr && *living)
                    finishHeldTempoAudioClipStretchForTempoGesture(clipId, completion);
            },
            true);
        // With any other status no completion is awaited, and the loop moves on to the next clip.
        if (status == runtime::TimelineAudioStretchRequest::started)
        {
            active = 1;
            return true;
        }
    }
    return false;
}

void DesktopHeldTempoStretches::finishHeldTempoAudioClipStretchForTempoGesture(
    std::uint64_t clipId, const runtime::TimelineAudioStretchCompletion& completion)
{
    // A completion that arrives while no stretch is marked active is ignored.
    if (active <= 0)
        return;
    // A failed clip is reported but does not end the run; the remaining clips still get their
    // turn.
    if (completion.status == runtime::TimelineAudioStretchCompletion::failed && sources.showImportError)
        sources.showImportError(completion.message.isNotEmpty()
                                    ? completion.message
                                    : "HOLD TEMPO TIMESTRETCH FAILED FOR AUDIO CLIP " + juce::String(clipId));
    active = 0;
    if (startNextHeldTempoAudioClipStretchForTempoGesture())
        return;

    // The name is copied out and the state cleared before the callbacks run, so they find this
    // object idle.
    const auto name = gestureName.isNotEmpty() ? gestureName : juce::String("Change TEMPO");
    gestureName.clear();
    pendingClipIds.clear();
    if (sources.repaintTimeline)
        sources.repaintTimeline();
    if (sources.finishProjectSnapshotUndoGesture)
        sources.finishProjectSnapshotUndoGesture(name);
}

} // namespace nolk::desktop
