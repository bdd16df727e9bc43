/*
 * Tracks the clips that have a job running and parks finished results for their holders. Releasing
 * and dropping both end the hold and pull out that holder's results; only dropping also takes
 * their clips out of the running set, while released ones stay there until they are reported
 * finished or all are forgotten.
 */
#include "runtime/TimelineAudioStretchJobs.h"

#include <utility>

namespace nolk::runtime
{

TimelineAudioStretchJobs::TimelineAudioStretchJobs()
    : jobBody(std::make_shared<RenderingTimelineAudioStretchJobBody>())
{
}

void TimelineAudioStretchJobs::setBody(std::shared_ptr<TimelineAudioStretchJobBody> body)
{
    jobBody = std::move(body);
}

void TimelineAudioStretchJobs::hold(const void* holder)
{
    // Null stands for a result without a holder, so it must never count as holding.
    if (holder != nullptr)
        holders.insert(holder);
}

void TimelineAudioStretchJobs::keepForHolder(TimelineAudioStretchHandBack handBack)
{
    heldResults.push_back(std::move(handBack));
}

std::vector<TimelineAudioStretchHandBack> TimelineAudioStretchJobs::release(const void* holder)
{
    holders.erase(holder);
    return takeHeldResultsOf(holder);
}

std::vector<TimelineAudioStretchHandBack> TimelineAudioStretchJobs::drop(const void* holder)
{
    holders.erase(holder);
    auto dropped = takeHeldResultsOf(holder);
    for (const auto& handBack : dropped)
        clipsInProgress.erase(handBack.clip.audioClipId);
    return dropped;
}

std::vector<TimelineAudioStretchHandBack> TimelineAudioStretchJobs::takeHeldResultsOf(const void* holder)
{
    std::vector<TimelineAudioStretchHandBack> taken;
    for (auto held = heldResults.begin(); held != heldResults.end();)
    {
        if (held->holder != holder)
        {
            ++held;
            continue;
        }
        taken.push_back(std::move(*held));
        // erase() already returns the next element; stepping on as well would skip one.
        held = heldResults.erase(held);
    }
    return taken;
}

} // namespace nolk::runtime
