#pragma once

#include <memory>
#include <vector>

namespace nolk::audio
{

// The lowest and highest sample value of one stretch of audio, in sample units (-1..1).
struct WaveformPeak
{
    float min { 0.0f };
    float max { 0.0f };

    bool operator==(const WaveformPeak&) const = default;
};

// A published peak list: immutable, so readers may keep it while newer lists replace it.
using WaveformPeakList = std::shared_ptr<const std::vector<WaveformPeak>>;

} // namespace nolk::audio
