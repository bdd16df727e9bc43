#pragma once

namespace nolk::domain
{

// Amplitude envelope of a sample pad: three time fractions of the played region and two levels.
struct AdsrEnvelope
{
    double attackFraction { 0.0 };
    double attackLevel { 1.0 };
    double decayFraction { 0.0 };
    double sustainLevel { 1.0 };
    double releaseFraction { 0.0 };

    // Every value 0..1 and the three fractions together at most 1; a NaN anywhere fails.
    bool isValid() const noexcept;

    bool operator==(const AdsrEnvelope&) const = default;
};

} // namespace nolk::domain
