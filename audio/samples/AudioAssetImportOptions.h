#pragma once

#include <cstdint>

namespace nolk::audio
{

// The sample rate and format that imported audio is converted to. {0, 0} keeps the file as
// it is.
struct AudioAssetImportOptions
{
    double sampleRate { 0.0 };  // Hz; not a positive finite number: keep the source's rate
    std::int32_t bitDepth { 0 }; // 0 keep, 1 16-bit integer, 2 24-bit integer, 3 32-bit float

    // The rate to write: the option clamped to 8000..192000 Hz, else the source's rate when
    // that is above 0, else 44100.
    double targetSampleRateFor(double sourceSampleRate) const noexcept;

    // Bits per sample of a converted file: 16 for bitDepth 1, 32 (float) for 3, 24 otherwise.
    int writtenBitsPerSample() const noexcept;
};

} // namespace nolk::audio
