#include "audio/engine/TimelineAudioClipSlots.h"

namespace nolk::audio
{

TimelineAudioClipSlots::TimelineAudioClipSlots() : stagingSnapshot(std::make_unique<TimelineAudioClipSnapshot>()) {}

void TimelineAudioClipSlots::publishStaging()
{
    const int previous = handover.publishedSlot();
    const int target = handover.chooseWritableSlot();
    handover.slot(target) = *stagingSnapshot;
    handover.publishSlot(target);
    releaseUnused(previous);
}

bool TimelineAudioClipSlots::stagePublished()
{
    const int published = handover.publishedSlot();
    if (published == Handover::noSlot)
        return false;
    // The writer never writes the published slot, so reading it here is safe.
    *stagingSnapshot = handover.slot(published);
    return true;
}

void TimelineAudioClipSlots::clearPublished() noexcept
{
    handover.clear();
}

void TimelineAudioClipSlots::unpublish() noexcept
{
    const int previous = handover.publishedSlot();
    handover.clear();
    releaseUnused(previous);
}

void TimelineAudioClipSlots::releaseUnused(int keptSlot) noexcept
{
    stagingSnapshot->clear();
    // A slot neither published nor read cannot be claimed by the reader until it is published
    // again, which only this thread does.
    for (int index = 0; index < Handover::slotCount; ++index)
        if (index != keptSlot && index != handover.publishedSlot() && index != handover.readingSlot())
            handover.slot(index).clear();
}

} // namespace nolk::audio
