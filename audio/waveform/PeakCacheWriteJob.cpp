/*
 * Carries its own copy of a fingerprint and peak list to a pool thread and saves them there. The
 * cancel test runs before the cache is touched and again inside save, which polls it between its
 * steps.
 */
#include "audio/waveform/PeakCacheWriteJob.h"

#include <utility>

namespace nolk::audio
{

PeakCacheWriteJob::PeakCacheWriteJob(WaveformPeakCache::SourceFingerprint fingerprintToStore,
                                     std::vector<WaveformPeak> peaksToStore, WaveformPeakCache::Options options,
                                     std::weak_ptr<std::atomic<bool>> cancelFlagOfLoad)
    : juce::ThreadPoolJob(jobName),
      fingerprint(std::move(fingerprintToStore)),
      peaks(std::move(peaksToStore)),
      cacheOptions(std::move(options)),
      loadCancelFlag(std::move(cancelFlagOfLoad))
{
}

juce::ThreadPoolJob::JobStatus PeakCacheWriteJob::runJob()
{
    if (loadWasCancelled())
        return jobHasFinished;

    const WaveformPeakCache cache(cacheOptions);
    // A pool that is shutting down stops the write as well; the previous file stays.
    cache.save(fingerprint, peaks, [this] { return loadWasCancelled() || shouldExit(); });
    return jobHasFinished;
}

bool PeakCacheWriteJob::loadWasCancelled() const
{
    // Locking keeps the flag alive while it is read. An expired pointer counts as not cancelled,
    // so the write goes ahead.
    const auto flag = loadCancelFlag.lock();
    return flag != nullptr && flag->load();
}

} // namespace nolk::audio
