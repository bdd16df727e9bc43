// Pad sample analysis: the request that queues the tempo and key job, its finishing step on
// the message thread, and the setters of a pad's analysis.
#include "runtime/ProjectSession.h"

#include "runtime/PadSampleEditRules.h"
#include "runtime/ProjectAssetResolver.h"
#include "runtime/SampleAnalysisEstimators.h"
#include "runtime/StagedSessionJob.h"

#include <cmath>
#include <exception>
#include <utility>

namespace nolk::runtime
{

namespace
{
// Estimates tempo and key of a pad's sample on the worker and stores them with the pad. The
// request queues three stages that share one work object: read the audio, estimate, and post to
// the message thread. The finishing step there ends the job, checks that model and sample are
// still those of the request, stores the analysis and calls the completion with the outcome. A
// tempo set by hand takes a shorter way, but ends in the same setter, which alone writes to the
// pad.
constexpr double analysedSecondsAtMost = 180.0;
// Written into estimated and hand-set analyses alike, so both carry the same version.
constexpr std::int32_t currentAnalysisVersion = 1;

// What the worker finds; shared by the stages of one analysis job.
struct SampleAnalysisWork
{
    juce::File sourceFile;
    SampleAnalysisAudioReader reader;
    domain::AudioSampleAnalysis analysis;
    SampleAnalysisAudio audio;
    juce::String message;
    // Set by the reading stage; it makes the estimating stage do nothing and the finishing step
    // report a failure.
    bool failed { false };
};
} // namespace

void ProjectSession::setSampleAnalysisAudioReader(SampleAnalysisAudioReader reader)
{
    padSampleEdits.setAnalysisAudioReader(std::move(reader));
}

// The completion is called only after Status::started. With the other results the caller learns
// the outcome from the return value alone.
PadSampleAnalyzeRequestStatus ProjectSession::requestPadSampleAnalyze(domain::PadTrackId padTrackId,
                                                                      std::function<void(PadAnalyzeCompletion)> completion)
{
    using Status = PadSampleAnalyzeRequestStatus;
    if (isPadDestructiveEditInProgress(padTrackId))
        return Status::alreadyRunning;

    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || sample->metadata.lengthInSamples <= 0 || ! padSampleEdits.analysisAudioReader())
        return Status::unavailable;

    const auto resolved = ProjectAssetResolver(currentAssetRoot()).resolve(sample->asset);
    if (resolved.status != ResolvedAudioAsset::resolved)
        return Status::unavailable;

    // Marked before the job is queued and paired with jobFinished in the finishing step. The
    // notification lets listeners see the running state at once.
    padSampleEdits.jobStarted(padTrackId);
    notifyPadTrackChanged(padTrackId);

    auto work = std::make_shared<SampleAnalysisWork>();
    work->sourceFile = resolved.file;
    // The job keeps its own copy of the reader, so setting another one meanwhile does not affect
    // it.
    work->reader = padSampleEdits.analysisAudioReader();
    work->analysis.analysisVersion = currentAnalysisVersion;
    work->analysis.assetContentHash = sample->asset.contentHash;

    auto readAudio = [work]
    {
        // A reader that throws must not take the worker down; the pad then reports a failure.
        try
        {
            work->audio = work->reader(work->sourceFile, nullptr, analysedSecondsAtMost);
            work->message = work->audio.errorMessage;
            work->failed = work->message.isNotEmpty();
        }
        catch (const std::exception&)
        {
            // Drops whatever was read. The message stays empty here, so the finishing step falls
            // back to its general text.
            work->audio = {};
            work->failed = true;
        }
    };
    auto estimate = [work]
    {
        if (work->failed)
            return;
        estimateSampleTempo(work->audio, work->analysis);
        estimateSampleKey(work->audio, work->analysis);
        // The work object lives on until the posted call is done; clearing the audio here frees it
        // earlier.
        work->audio = {};
    };
    auto handBack = [work, session = this, weakAlive = livenessFlag(), padTrackId,
                     requestGeneration = revision.modelGeneration(), assetId = sample->asset.assetId,
                     contentHash = sample->asset.contentHash, completion = std::move(completion)]
    {
        juce::MessageManager::callAsync(
            [work, session, weakAlive, padTrackId, requestGeneration, assetId, contentHash, completion]
            {
                const auto flag = weakAlive.lock();
                if (flag == nullptr || ! flag->load())
                    return;
                session->finishPadSampleAnalyze(padTrackId, requestGeneration, assetId, contentHash,
                                                ! work->failed, work->analysis, work->message, completion);
            });
    };

    addJob(std::make_unique<StagedSessionJob>(
        "Sample analyze", std::vector<StagedSessionJob::Stage> { std::move(readAudio), std::move(estimate),
                                                                 std::move(handBack) }));
    return Status::started;
}

void ProjectSession::finishPadSampleAnalyze(domain::PadTrackId padTrackId, std::uint32_t requestGeneration,
                                            const std::string& sourceAssetId, const std::string& sourceContentHash,
                                            bool ok, domain::AudioSampleAnalysis analysis, const juce::String& message,
                                            const std::function<void(PadAnalyzeCompletion)>& completion)
{
    // Comes before every check, so the pad leaves its running state on failure and on a discarded
    // result too.
    padSampleEdits.jobFinished(padTrackId);
    notifyPadTrackChanged(padTrackId);

    const auto complete = [&completion](PadAnalyzeCompletion result)
    {
        if (completion)
            completion(std::move(result));
    };

    if (! ok || ! analysis.isValid())
    {
        complete({ PadSampleJobStatus::failed, message.isNotEmpty() ? message : juce::String("ANALYZE FAILED"), {} });
        return;
    }

    const auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    // The pad may hold another sample by now, or the same asset id with new content, so id and
    // hash must both match, besides the model generation.
    const bool fresh = sample != nullptr && revision.modelGeneration() == requestGeneration
                    && sample->asset.assetId == sourceAssetId && sample->asset.contentHash == sourceContentHash;
    if (! fresh)
    {
        complete({ PadSampleJobStatus::discarded, {}, {} });
        return;
    }

    analysis.assetContentHash = sourceContentHash;
    // The return value is not needed: the setter answers false when the pad already holds an equal
    // analysis, and that still counts as a success.
    setPadSampleAnalysis(padTrackId, analysis);
    complete({ PadSampleJobStatus::succeeded, {}, analysis });
}

bool ProjectSession::setPadSampleAnalysisBpm(domain::PadTrackId padTrackId, double bpm)
{
    // Both limits are allowed. The finite test is needed for NaN, which would pass the two range
    // comparisons.
    if (! std::isfinite(bpm) || bpm < 20.0 || bpm > 320.0)
        return false;

    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr)
        return false;

    // Starts from the stored analysis, so setting the tempo keeps the other fields, such as the
    // key.
    auto analysis = sample->analysis.value_or(domain::AudioSampleAnalysis {});
    // Keeps one decimal: 120.26 becomes 1202.6, rounds to 1203 and is stored as 120.3.
    analysis.bpm = std::round(bpm * 10.0) / 10.0;
    analysis.bpmConfidence = 1.0f;
    analysis.analysisVersion = currentAnalysisVersion;
    analysis.assetContentHash = sample->asset.contentHash;
    return setPadSampleAnalysis(padTrackId, std::move(analysis));
}

// False covers a missing sample, an invalid analysis and one equal to the stored one. Only a real
// change marks the project dirty and notifies.
bool ProjectSession::setPadSampleAnalysis(domain::PadTrackId padTrackId, domain::AudioSampleAnalysis analysis)
{
    auto* pad = findMutablePadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! analysis.isValid())
        return false;

    // Edited as a copy, so it can be compared with the stored source before anything is written.
    auto changed = *sample;
    changed.analysis = std::move(analysis);
    if (audioSampleSourceEquals(changed, *sample))
        return false;

    pad->setAudioSampleSource(std::move(changed));
    markDirtyAndNotifyPad(padTrackId);
    return true;
}

} // namespace nolk::runtime
