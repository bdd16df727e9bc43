/*
 * Removes silence in three stages: planning on the message thread, rendering and analysis on a
 * pool thread, and cutting back on the message thread. One JobOutcome is moved from stage to stage
 * and carries the ranges, the first failure and the generation seen at the start. The worker holds
 * the service only as a weak reference and never dereferences it; the final stage does, after
 * checking that it is still there. Every result, good or bad, is reported through the job table.
 */
#include "mcp/tools/McpSilenceRemovalJobs.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpUndoGesture.h"
#include "mcp/ToolError.h"
#include "platform/JoiningThreadPool.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <optional>
#include <utility>

namespace nolk::mcp
{
namespace
{
using desktop::DesktopMcpService;
using PlannedClip = DesktopMcpService::PlannedClipSilenceAnalysis;

constexpr const char* reversedClipRefusal = "Silence removal is not available for reversed audio clips";
constexpr const char* projectMovedRejection =
    "Project changed while silence analysis was running; re-read state and retry";

// One clip's share of the analysis; an empty range list means no silence was found and still costs
// one commit call if another clip has ranges.
struct ClipRanges
{
    std::uint64_t audioClipId = 0;
    std::vector<SilenceRemovalRange> ranges;
};

// What one job reports back to the message thread: everything but the service.
struct JobOutcome
{
    juce::String jobId;
    juce::String stepName;
    bool wholeTrack = false;
    int clipCount = 0;
    // Compared with the live generation before cutting, since the ranges were worked out for the
    // project as it stood then.
    std::uint32_t startedGeneration = 0;
    std::vector<ClipRanges> analyses;
    // Empty while all is well; the first error text stored here stops further analysis and decides
    // the job's end.
    juce::String failure;
    SilenceRangeCommit commit;
};

// What the pool renders and analyses, planned in the clips' order without rendering; the first
// clip that cannot be planned ends the planning, and its reason becomes the job's failure.
std::vector<PlannedClip> planClips(const DesktopMcpService& service, const std::vector<std::uint64_t>& ids,
                                   juce::String& failure)
{
    std::vector<PlannedClip> plans;
    plans.reserve(ids.size());
    for (const auto id : ids)
    {
        try
        {
            // Made inside the try block, so a throw from here also becomes the job's failure
            // instead of leaving the function. An id that finds no clip is not refused by the
            // reversed test but left to the planning call below.
            runtime::EngineSessionSequencer sequencer(service.audioEngine());
            // A reversed clip's cuts would land mirrored in its source; its render would be wasted.
            if (const auto* clip = sequencer.sequencerArrangement().findAudioClip(id); clip != nullptr && clip->reverse)
                throw ToolError(reversedClipRefusal);
            plans.push_back(service.planSilenceRemovalForAudioClip(id));
        }
        catch (const std::exception& error)
        {
            failure = error.what();
            break;
        }
    }
    return plans;
}

juce::String succeededMessage(const JobOutcome& outcome, int removed)
{
    // A track without clips ends here as "Processed 0 clips and removed 0 silence ranges".
    if (outcome.wholeTrack)
        return "Processed " + juce::String(outcome.clipCount) + " clips and removed " + juce::String(removed)
               + " silence ranges";
    return "Removed " + juce::String(removed) + " silence ranges";
}

// Message thread, with the service alive.
void completeJob(DesktopMcpService& service, const JobOutcome& outcome)
{
    // A failure is tested before the generation, so a clip that could not be rendered is reported
    // as "failed" even if the project has moved as well.
    if (outcome.failure.isNotEmpty())
        return service.updateAsyncJob(outcome.jobId, "failed", outcome.failure);

    // A job started at generation 12 that finds 13 here is rejected, because its ranges may no
    // longer fit the clips.
    if (service.projectSession().getModelGeneration() != outcome.startedGeneration)
        return service.updateAsyncJob(outcome.jobId, "rejected", projectMovedRejection);

    // Counting first keeps a job with nothing to cut from opening an undo step. Clips with 3 and 0
    // ranges give 3 and go on; 0 and 0 end at once as a success.
    std::size_t rangeCount = 0;
    for (const auto& clip : outcome.analyses)
        rangeCount += clip.ranges.size();
    if (rangeCount == 0)
        return service.updateAsyncJob(outcome.jobId, "succeeded", succeededMessage(outcome, 0));

    // An optional lets the gesture be opened inside one try block and used in the next, so a
    // refusal to open ends as "rejected" and an error while cutting as "failed".
    std::optional<desktop::McpUndoGesture> gesture;
    try
    {
        gesture.emplace(service.beginProjectEdit(outcome.stepName));
    }
    catch (const ToolError& refusal)
    {
        return service.updateAsyncJob(outcome.jobId, "rejected", refusal.what());
    }

    try
    {
        // A throwing cut puts the whole project back: no clip is left half-cut outside the history.
        const auto removed = desktop::runInUndoGesture(*gesture, [&] {
            // Sums what the commits report, not the ranges found: if 3 ranges yield a count of 2,
            // the message says 2.
            int total = 0;
            for (const auto& clip : outcome.analyses)
                total += outcome.commit ? outcome.commit(clip.audioClipId, clip.ranges)
                                        : service.commitSilenceRemovalForAudioClip(clip.audioClipId, clip.ranges);
            return total;
        });
        service.updateAsyncJob(outcome.jobId, "succeeded", succeededMessage(outcome, removed));
    }
    catch (const std::exception& error)
    {
        service.updateAsyncJob(outcome.jobId, "failed", error.what());
    }
}

} // namespace

juce::String startSilenceRemovalJobOnPool(platform::JoiningThreadPool& pool, DesktopMcpService& service,
                                          const std::vector<std::uint64_t>& audioClipIds,
                                          SilenceDetectionSettings settings, const juce::String& operation,
                                          const juce::String& label, SilenceRangeCommit commit)
{
    JobOutcome outcome;
    outcome.stepName = "Remove silence from " + label;
    outcome.wholeTrack = operation == trackSilenceRemovalOperation;
    outcome.clipCount = static_cast<int>(audioClipIds.size());
    // Read before planning, so the generation belongs to the same state the plans are made from.
    outcome.startedGeneration = service.projectSession().getModelGeneration();
    outcome.commit = std::move(commit);
    outcome.jobId = service.createAsyncJob(operation, label);

    // Copied now because outcome is moved into the pool's lambda before the id is returned.
    const auto jobId = outcome.jobId;
    // A planning failure does not throw at the caller, who still gets a job id. If the second of
    // three clips is reversed, one plan is kept, the worker renders none of it, and the job ends
    // as "failed".
    auto plans = planClips(service, audioClipIds, outcome.failure);
    const juce::WeakReference<DesktopMcpService> weakService(&service);

    // The lambda is mutable so that outcome can be moved on into the final callback; in a const
    // lambda std::move would copy it.
    pool.addJob(
        [weakService, outcome = std::move(outcome), plans = std::move(plans), settings]() mutable {
            // The service asks its pool to stop before it goes; a track job honours it between clips.
            const auto* job = platform::JoiningThreadPool::currentJob();
            // The null test covers a run outside a pool job, where there is no stop request to ask
            // about.
            const auto stopping = [job] { return job != nullptr && job->shouldExit(); };

            for (const auto& plan : plans)
            {
                if (outcome.failure.isNotEmpty())
                    break;
                if (stopping())
                    return;
                try
                {
                    // The rendered copy is deleted as soon as it is analysed, here, off the
                    // message thread.
                    outcome.analyses.push_back({ plan.audioClipId,
                                                 DesktopMcpService::silenceRemovalRangesForPreparedClip(
                                                     DesktopMcpService::renderPlannedClip(plan), settings.thresholdDb,
                                                     settings.minSilenceMs, settings.paddingMs) });
                }
                catch (const std::exception& error)
                {
                    outcome.failure = error.what();
                }
            }
            // Catches a stop request that came during the last render, so no completion is posted
            // while the pool is being shut down.
            if (stopping())
                return;

            juce::MessageManager::callAsync([weakService, outcome = std::move(outcome)] {
                // The service may have gone between posting and delivery; the ranges are then
                // dropped and nothing is cut.
                if (auto* service = weakService.get())
                    completeJob(*service, outcome);
            });
        });
    return jobId;
}

juce::String audioClipLabel(std::uint64_t audioClipId)
{
    // Id 7 gives "AUDIO CLIP 7", and so the step name "Remove silence from AUDIO CLIP 7".
    return "AUDIO CLIP " + juce::String(static_cast<juce::int64>(audioClipId));
}

juce::String audioTrackLabel(std::uint64_t audioTrackId)
{
    return "AUDIO TRACK " + juce::String(static_cast<juce::int64>(audioTrackId));
}

juce::String startClipSilenceRemovalJob(DesktopMcpService& service, std::uint64_t audioClipId,
                                        SilenceDetectionSettings settings)
{
    // Goes through the service because it owns the pool; the operation name passed here selects
    // the clip wording of the final message.
    return service.startSilenceRemovalJob({ audioClipId }, settings.thresholdDb, settings.minSilenceMs,
                                          settings.paddingMs, clipSilenceRemovalOperation,
                                          audioClipLabel(audioClipId));
}

juce::String startTrackSilenceRemovalJob(DesktopMcpService& service, std::uint64_t audioTrackId,
                                         const std::vector<std::uint64_t>& audioClipIds,
                                         SilenceDetectionSettings settings)
{
    return service.startSilenceRemovalJob(audioClipIds, settings.thresholdDb, settings.minSilenceMs,
                                          settings.paddingMs, trackSilenceRemovalOperation,
                                          audioTrackLabel(audioTrackId));
}

} // namespace nolk::mcp
