#pragma once

namespace nolk::domain
{

// Loop of a sample pad, normalised to the whole file. An active loop always plays forward.
struct LoopSettings
{
    bool loopActive { false };
    double loopStartNormalized { 0.0 };
    double loopEndNormalized { 1.0 };
    double crossfadeSeconds { 0.0 };
    double loopReleaseNormalized { 1.0 };

    // 0 <= start < end <= release <= 1 and crossfade >= 0; a NaN anywhere fails.
    bool isValid() const noexcept;

    bool operator==(const LoopSettings&) const = default;
};

} // namespace nolk::domain
