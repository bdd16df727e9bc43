#pragma once

#include <cstdint>

namespace nolk::audio
{

// The sample rate and format that imported audio is converted to. {0, 0} keeps the file as
// it is.
struct AudioAssetImportOptions
{
    // The codes bitDepth holds.
    static constexpr std::int32_t keepSourceFormat = 0;
    static constexpr std::int32_t integer16 = 1;
    static constexpr std::int32_t integer24 = 2;
    static constexpr std::int32_t float32 = 3;

    double sampleRate { 0.0 };  // Hz; not a positive finite number: keep the source's rate
    std::int32_t bitDepth { keepSourceFormat };

    // The rate to write: the option clamped to 8000..192000 Hz, else the source's rate when
    // that is above 0, else 44100.
    double targetSampleRateFor(double sourceSampleRate) const noexcept;

    // Bits per sample of a converted file: 16 for integer16, 32 (float) for float32, 24 otherwise.
    int writtenBitsPerSample() const noexcept;
};

} // namespace nolk::audio
