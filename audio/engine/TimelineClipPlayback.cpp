#include "audio/engine/TimelineClipPlayback.h"

#include <exception>

namespace nolk::audio
{

void TimelineClipPlayback::publish(const sequencer::SequencerArrangementEngine& arrangement,
                                   const TimelineAudioLoopRange& loop, const TimelineAudioFileResolver& resolveFile)
{
    try
    {
        std::vector<PreparedTimelineAudioAssetCacheKey> usedKeys;
        TimelineAudioClipSnapshotBuilder::build(arrangement, loop, resolveFile, assets, slots.staging(), usedKeys);
        slots.publishStaging();
        assets.prune(usedKeys);
    }
    catch (const std::exception&)
    {
        // Out of memory, or a resolver that threw: the snapshot playing so far stays.
        slots.staging().clear();
    }
}

void TimelineClipPlayback::reset()
{
    slots.unpublish();
    assets.clear();
}

void TimelineClipPlayback::publishLoop(const TimelineAudioLoopRange& loop)
{
    try
    {
        patchPublished([&loop](TimelineAudioClipSnapshot& clips) {
            clips.setLoop(loop);
            return true;
        });
    }
    catch (const std::exception&)
    {
        slots.staging().clear(); // the published loop stays
    }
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
    heldClips = nullptr;
    access.reset();
}

} // namespace nolk::audio
