#pragma once

#include "audio/waveform/WaveformPeakCache.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

namespace nolk::audio
{

// Writes freshly decoded peaks to the cache on the cache-write pool. It stops when the load
// that produced the peaks was cancelled; once that load and its model are gone, it still
// writes, since the peaks are good.
class PeakCacheWriteJob final : public juce::ThreadPoolJob
{
public:
    static inline const juce::String jobName = "Waveform peak cache write";

    PeakCacheWriteJob(WaveformPeakCache::SourceFingerprint fingerprint, std::vector<WaveformPeak> peaks,
                      WaveformPeakCache::Options cacheOptions, std::weak_ptr<std::atomic<bool>> loadCancelFlag);

    JobStatus runJob() override;

private:
    bool loadWasCancelled() const;

    WaveformPeakCache::SourceFingerprint fingerprint;
    std::vector<WaveformPeak> peaks;
    WaveformPeakCache::Options cacheOptions;
    std::weak_ptr<std::atomic<bool>> loadCancelFlag;
};

} // namespace nolk::audio
