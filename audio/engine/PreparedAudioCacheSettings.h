#pragma once

#include "audio/engine/SampleFileDecoder.h"

#include <cstddef>
#include <cstdint>

namespace nolk::audio
{

// Bounds of the prepared-audio cache and the decoder it uses.
struct PreparedAudioCacheSettings
{
    // Twenty minutes at 48 kHz: longer files are refused rather than decoded.
    static constexpr std::int64_t defaultMaximumDecodedFrames = std::int64_t { 48000 } * 60 * 20;
    // Decoded audio kept for files not in use; the least recently used go first above it.
    static constexpr std::size_t defaultMemoryBudgetBytes = std::size_t { 1 } << 30;
    // Region preparations remembered per file; the least recently used go first above it.
    static constexpr std::size_t defaultMaximumRegionsPerFile = 64;

    std::int64_t maximumDecodedFrames { defaultMaximumDecodedFrames };
    std::size_t memoryBudgetBytes { defaultMemoryBudgetBytes };
    std::size_t maximumRegionsPerFile { defaultMaximumRegionsPerFile };
    SampleFileDecoder decoder; // null: decodeWholeSampleFile
};

} // namespace nolk::audio
