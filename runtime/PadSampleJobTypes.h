#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{

// What a truncate, normalize or stretch request answers.
enum class PadSampleEditRequestStatus : std::int32_t
{
    started = 0,
    noChange = 1,
    alreadyRunning = 2,
    unavailable = 3,
};

// What a remove request answers.
enum class PadSampleRemoveRequestStatus : std::int32_t
{
    started = 0,
    sourceCleared = 1,
    nothingToRemove = 2,
    alreadyRunning = 3,
    unavailable = 4,
};

// What a RESAMPLE request answers.
enum class PadSampleResampleRequestStatus : std::int32_t
{
    started = 0,
    alreadyRunning = 1,
    unavailable = 2,
};

// How a started job ended: succeeded (the new sample is the pad's), failed (nothing stored or
// changed) or discarded (the project changed meanwhile; the new sample was deleted again).
enum class PadSampleJobStatus : std::int32_t
{
    succeeded = 0,
    failed = 1,
    discarded = 2,
};

// One completion type per edit, all of the same layout, so that a caller cannot hand the
// callback of one edit to another. message is empty unless the job failed.
template <int EditKind>
struct PadSampleJobCompletion
{
    PadSampleJobStatus status { PadSampleJobStatus::succeeded };
    juce::String message;
};

using PadTruncateCompletion = PadSampleJobCompletion<0>;
using PadNormalizeCompletion = PadSampleJobCompletion<1>;
using PadRemoveCompletion = PadSampleJobCompletion<2>;
using PadResampleCompletion = PadSampleJobCompletion<3>;
using PadStretchCompletion = PadSampleJobCompletion<4>;

// The wanted length of the pad's region in beats (96 ticks each). Callers bound it.
struct PadStretchRequest
{
    double targetBeats { 0.0 };
};

} // namespace nolk::runtime
