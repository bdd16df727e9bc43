#pragma once

namespace nolk::domain
{

// The part of a sample file that sounds, normalised to 0..1 of the whole file.
struct SampleRegion
{
    double startNormalized { 0.0 };
    double endNormalized { 1.0 };

    // 0 <= start < end <= 1; a NaN anywhere fails.
    bool isValid() const noexcept;

    bool operator==(const SampleRegion&) const = default;
};

} // namespace nolk::domain
