#pragma once

#include "audio/waveform/WaveformPeakCache.h"

#include <cstdint>
#include <string>

namespace nolk::audio
{

// How a waveform preview finds its peaks.
struct WaveformPreviewLoadOptions
{
    static constexpr std::int32_t useCache = 1;

    // 1: read the peak cache before decoding and write decoded peaks to it; any other value
    // decodes every time and writes nothing.
    std::int32_t peakCacheMode { useCache };
    WaveformPeakCache::Options peakCacheOptions;
    std::string sourceKey;   // empty: the file's path
    std::string contentHash; // empty when unknown
};

} // namespace nolk::audio
