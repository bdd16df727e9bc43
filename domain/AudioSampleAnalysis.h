#pragma once

#include <cstdint>
#include <string>

namespace nolk::domain
{

enum class AudioSampleKeyMode : std::uint8_t
{
    major = 0,
    minor = 1,
};

// Tempo and key found in a sample, with the version of the analyser that found them and the
// content hash of the asset they describe.
struct AudioSampleAnalysis
{
    double bpm { 0.0 };              // 0: no tempo
    float bpmConfidence { 0.0f };
    std::int32_t keyRoot { -1 };     // -1: no key; 0..11: pitch class from C
    AudioSampleKeyMode keyMode { AudioSampleKeyMode::major };
    float keyConfidence { 0.0f };
    std::int32_t analysisVersion { 0 }; // set by the analyser; 0 (unset) is invalid
    std::string assetContentHash;

    bool hasBpm() const noexcept { return bpm > 0.0; }
    bool hasKey() const noexcept { return static_cast<std::uint32_t>(keyRoot) < 12u; }

    // bpm 0 or finite 20..320, both confidences finite 0..1, keyRoot -1..11, version above 0.
    bool isValid() const noexcept;

    bool operator==(const AudioSampleAnalysis&) const = default;
};

} // namespace nolk::domain
