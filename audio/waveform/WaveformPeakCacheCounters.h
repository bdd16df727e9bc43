#pragma once

#include "audio/waveform/WaveformPeakCache.h"

#include <cstdint>

namespace nolk::audio
{

// The process-wide load and write counters of the peak cache. Lock-free, so any worker
// thread may record while another reads.
class WaveformPeakCacheCounters
{
public:
    static void recordLoad(WaveformPeakCache::LoadStatus status, std::int64_t bytesRead, std::uint64_t microseconds);
    static void recordWrite(std::int64_t bytesWritten);

    static WaveformPeakCache::Diagnostics snapshot();
    static void reset();
};

} // namespace nolk::audio
