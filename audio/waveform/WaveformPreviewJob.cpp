/*
 * Runs one preview request on a pool thread: it tries the peak cache if the options allow,
 * otherwise decodes the file, queues a cache write for freshly decoded peaks and posts the result
 * to the message thread. A request found cancelled on the way posts nothing. The model is touched
 * only in the posted callback, once the alive flag and the cancel flag have been checked there.
 */
#include "audio/waveform/WaveformPreviewJob.h"

#include "audio/waveform/PeakCacheWriteJob.h"
#include "audio/waveform/WaveformJobPools.h"
#include "platform/JoiningThreadPool.h"
#include "audio/waveform/WaveformPeakCache.h"
#include "audio/waveform/WaveformPeakDecoder.h"
#include "audio/waveform/WaveformPeakPyramid.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace nolk::audio
{

WaveformPreviewModel::PreviewJob::PreviewJob(WaveformPreviewModel* owner, juce::File fileToLoad, int generationOfJob,
                                             int peakCount, std::weak_ptr<std::atomic<bool>> modelAliveFlag,
                                             CancelFlag requestCancelFlag, WaveformPreviewLoadOptions loadOptions)
    : juce::ThreadPoolJob(jobName),
      model(owner),
      file(std::move(fileToLoad)),
      jobGeneration(generationOfJob),
      basePeakCount(peakCount),
      aliveFlag(std::move(modelAliveFlag)),
      cancelFlag(std::move(requestCancelFlag)),
      options(std::move(loadOptions))
{
}

juce::ThreadPoolJob::JobStatus WaveformPreviewModel::PreviewJob::runJob()
{
    // A request replaced while still queued ends here, before any file work.
    if (cancelFlag->load())
        return jobHasFinished;

    const auto cancelTest = [this] { return shouldStop(); };
    const bool usesCache = options.peakCacheMode == WaveformPreviewLoadOptions::useCache;

    // Taken before decoding, so that peaks of a file that changes meanwhile are stored
    // under its old state and the next load sees them as stale.
    auto fingerprint = WaveformPeakCache::fingerprintForFile(file, basePeakCount, options.sourceKey,
                                                             options.contentHash, 0, 0.0, 0);

    if (usesCache)
    {
        const WaveformPeakCache cache(options.peakCacheOptions);
        auto loaded = cache.load(fingerprint, cancelTest);
        if (loaded.status == WaveformPeakCache::LoadStatus::cancelled)
            return jobHasFinished;

        // A hit without peaks is treated as a miss and falls through to decoding.
        if (loaded.status == WaveformPeakCache::LoadStatus::hit && ! loaded.peaks.empty())
        {
            PeakPyramidGenerationResult result;
            result.levels = WaveformPeakPyramid::build(std::move(loaded.peaks));
            result.sourceLengthSamples = loaded.sourceLengthSamples;
            result.sampleRate = loaded.sourceSampleRate;
            result.numChannels = loaded.numChannels;
            handOver(std::move(result));
            return jobHasFinished;
        }

        if (shouldStop())
            return jobHasFinished;
    }

    auto result = WaveformPeakDecoder::decode(file, basePeakCount, cancelTest);
    // A cancelled result has no levels, which the model would publish as a failure, so it is not
    // handed over. A failed decode does go on, carrying its reason.
    if (result.cancelled || shouldStop())
        return jobHasFinished;

    if (usesCache && ! result.levels.empty() && ! result.levels.front().empty())
    {
        // These were zero until now because the decode is what finds them. The write is queued
        // before handOver, which moves the levels away.
        fingerprint.sourceLengthSamples = result.sourceLengthSamples;
        fingerprint.sourceSampleRate = result.sampleRate;
        fingerprint.numChannels = result.numChannels;
        WaveformJobPools::peakCacheWrite().addJob(
            new PeakCacheWriteJob(std::move(fingerprint), result.levels.front(), options.peakCacheOptions, cancelFlag),
            true);
    }

    handOver(std::move(result));
    return jobHasFinished;
}

// The model sets the flag when another request replaces this one; shouldExit turns true when the
// pool asks the job to end.
bool WaveformPreviewModel::PreviewJob::shouldStop() const
{
    return cancelFlag->load() || shouldExit();
}

void WaveformPreviewModel::PreviewJob::handOver(PeakPyramidGenerationResult result) const
{
    // Shared so that copying the callback does not copy the peaks, and so that the non-mutable
    // lambda can still move them out.
    auto shared = std::make_shared<PeakPyramidGenerationResult>(std::move(result));
    // A request cancelled after its result was posted is dropped as well.
    juce::MessageManager::callAsync(
        [owner = model, number = jobGeneration, alive = aliveFlag, cancelled = cancelFlag, shared] {
            // Checked before owner is followed, as the model may be gone by now. The model must be
            // destroyed on the message thread, or it could vanish between this check and the call.
            const auto flag = alive.lock();
            if (flag == nullptr || ! flag->load() || cancelled->load())
                return;
            owner->applyJobResult(number, std::move(*shared));
        });
}

} // namespace nolk::audio
