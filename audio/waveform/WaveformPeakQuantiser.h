#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolk::audio
{

// Turns peak values into the signed 16-bit form of the cache files and back. A peak takes
// four bytes: min, then max, each little-endian.
class WaveformPeakQuantiser
{
public:
    static constexpr int fullScale = 32767;
    static constexpr std::size_t bytesPerPeak = 4;

    // rint(clamp(value, -1, 1) x 32767), ties to even; a value that is not a number is 0.
    static std::int16_t quantise(float value) noexcept;
    static float dequantise(std::int16_t stored) noexcept;

    static std::vector<unsigned char> encode(const std::vector<WaveformPeak>& peaks);
    // Reads peakCount peaks from 4 x peakCount bytes; a pair stored with its max below its
    // min comes back swapped.
    static std::vector<WaveformPeak> decode(const unsigned char* bytes, std::size_t peakCount);
};

} // namespace nolk::audio
