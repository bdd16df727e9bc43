#pragma once

#include "domain/AudioSampleAnalysis.h"
#include "runtime/PadSampleJobTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::runtime
{

// What an analysis request answers; only started leads to a completion.
enum class PadSampleAnalyzeRequestStatus : std::int32_t
{
    started = 0,
    alreadyRunning = 1,
    unavailable = 2,
};

// How a started analysis ended. analysis is present only when it succeeded: it is what the
// pad now holds. message is empty unless it failed.
struct PadAnalyzeCompletion
{
    PadSampleJobStatus status { PadSampleJobStatus::succeeded };
    juce::String message;
    std::optional<domain::AudioSampleAnalysis> analysis;
};

} // namespace nolk::runtime
