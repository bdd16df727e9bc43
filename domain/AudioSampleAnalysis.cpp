/*
 * Range-checks the tempo, key and confidences of an analysis record.
 */
#include "domain/AudioSampleAnalysis.h"

#include <cmath>

namespace nolk::domain
{
namespace
{
bool isConfidence(float value) noexcept
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}
} // namespace

bool AudioSampleAnalysis::isValid() const noexcept
{
    const bool tempoValid = bpm == 0.0 || (std::isfinite(bpm) && bpm >= 20.0 && bpm <= 320.0);
    const bool keyValid = keyRoot >= -1 && keyRoot <= 11;

    // A default-constructed record fails on its version alone; its other values all pass.
    return tempoValid && isConfidence(bpmConfidence) && keyValid && isConfidence(keyConfidence)
        && analysisVersion > 0;
}

} // namespace nolk::domain
