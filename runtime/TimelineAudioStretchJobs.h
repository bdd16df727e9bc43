#pragma once

#include "runtime/TimelineAudioStretchJob.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace nolk::runtime
{

// The bookkeeping of the song timeline's background stretch and bend jobs: the clips with a
// job running, the holders that hold finished results back, the results waiting for them
// (oldest first; their clips stay running) and what the jobs render with.
class TimelineAudioStretchJobs
{
public:
    // The jobs render with the sample services until another body is set.
    TimelineAudioStretchJobs();

    void setBody(std::shared_ptr<TimelineAudioStretchJobBody> body);
    const std::shared_ptr<TimelineAudioStretchJobBody>& body() const noexcept { return jobBody; }

    bool isClipInProgress(std::uint64_t audioClipId) const { return clipsInProgress.count(audioClipId) > 0; }
    bool anyClipInProgress() const noexcept { return ! clipsInProgress.empty(); }
    void clipStarted(std::uint64_t audioClipId) { clipsInProgress.insert(audioClipId); }
    void clipFinished(std::uint64_t audioClipId) { clipsInProgress.erase(audioClipId); }
    // A replaced project: its clips are no longer running here; holders and held results stay.
    void forgetClipsInProgress() { clipsInProgress.clear(); }

    void hold(const void* holder);
    bool isHolding(const void* holder) const { return holders.count(holder) > 0; }
    // Keeps a finished result until its holder releases or drops it.
    void keepForHolder(TimelineAudioStretchHandBack handBack);
    std::size_t heldResultCount() const noexcept { return heldResults.size(); }
    // Stops holding; the holder's waiting results in the order they arrived, still running.
    std::vector<TimelineAudioStretchHandBack> release(const void* holder);
    // Stops holding; the holder's waiting results, whose clips are no longer running.
    std::vector<TimelineAudioStretchHandBack> drop(const void* holder);

private:
    std::vector<TimelineAudioStretchHandBack> takeHeldResultsOf(const void* holder);

    std::set<std::uint64_t> clipsInProgress;
    std::set<const void*> holders;
    std::vector<TimelineAudioStretchHandBack> heldResults;
    std::shared_ptr<TimelineAudioStretchJobBody> jobBody;
};

} // namespace nolk::runtime
