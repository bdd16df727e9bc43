/*
 * Joins the asset cache, builder and slots on the message thread, and lends the published snapshot
 * to the renderer between take and release.
 */
#include "audio/engine/TimelineClipPlayback.h"

namespace nolk::audio
{

void TimelineClipPlayback::build(const sequencer::SequencerArrangementEngine& arrangement,
                                 const TimelineAudioLoopRange& loop, const TimelineAudioFileResolver& resolveFile)
{
    std::vector<PreparedTimelineAudioAssetCacheKey> usedKeys;
    TimelineAudioClipSnapshotBuilder::build(arrangement, loop, resolveFile, assets, slots.staging(), usedKeys);
    slots.publishStaging();
    // Comes after publishing, so a build that throws never reaches it and prunes nothing.
    assets.prune(usedKeys);
}

void TimelineClipPlayback::reset()
{
    slots.unpublish();
    assets.clear();
}

std::unique_ptr<TimelineAudioClipSnapshot> TimelineClipPlayback::publishedCopy()
{
    const int slot = slots.publishedSlot();
    if (slot < 0)
        return nullptr;
    return std::make_unique<TimelineAudioClipSnapshot>(slots.slot(slot));
}

void TimelineClipPlayback::take() noexcept
{
    access.emplace(slots.read());
    heldClips = access->get();
}

void TimelineClipPlayback::release() noexcept
{
    // The pointer comes from the access, so it is cleared before that ends.
    heldClips = nullptr;
    access.reset();
}

} // namespace nolk::audio
