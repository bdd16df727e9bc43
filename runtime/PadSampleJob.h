#pragma once

#include "runtime/PadSampleJobBody.h"
#include "runtime/PadSampleJobTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nolk::runtime
{

class PadSampleEditEngine;

// What a finished job hands back to the message thread: what its request captured, so the
// finishing step can tell whether the project is still the one the job started from, and
// what the job produced.
struct PadSampleJobHandBack
{
    PadSampleJobKind kind { PadSampleJobKind::truncate };
    domain::PadTrackId padTrackId;
    std::uint32_t requestGeneration { 0 };
    std::string sourceAssetId;
    std::string sourceContentHash;
    juce::File stagingRoot;
    juce::File projectLocation;
    PadSampleEditEngine* engine { nullptr };
    bool ok { false };
    bool changed { false }; // normalize: a new sample was written
    domain::AudioSampleSource editedSource;
    juce::String message;
    std::function<void(PadSampleJobStatus, juce::String)> completion;
};

// "Sample truncate", "Sample normalize", "Sample remove", "Sample resample", "Sample stretch".
juce::String padSampleJobName(PadSampleJobKind kind);

// The job of one destructive edit: render, store and hand-back, each started only when the
// job was not asked to stop. A stopped job deletes every file it wrote and posts nothing;
// otherwise `post` receives the hand-back on the worker thread (the session forwards it to
// the message thread). The rendered temporary file never outlives the job.
std::unique_ptr<juce::ThreadPoolJob> makePadSampleJob(PadSampleJobInput input, std::shared_ptr<PadSampleJobBody> body,
                                                      PadSampleJobHandBack handBack,
                                                      std::function<void(PadSampleJobHandBack)> post);

} // namespace nolk::runtime
