#pragma once

#include "audio/engine/PadResampleRenderRequest.h"
#include "audio/engine/PadResampleRenderResult.h"
#include "audio/engine/PadResampleStages.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

class ExternalPluginInsertProcessor;
class PadAuditionEngine;

// RESAMPLE: plays one sample pad once, offline and block by block, through a private insert
// stage and live rack, trims the silent end and writes a stereo 32-bit float WAV into the
// private temporary folder. Stateless: every processor and buffer lives only for one render,
// and no path leaves a file behind unless it succeeded.
class PadResampleRenderer
{
public:
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;
    static constexpr int smallestBlockSize = 64;
    static constexpr int largestBlockSize = 8192;
    static constexpr double tailSeconds = 2.0;
    static constexpr float silenceThreshold = 0.00003f;
    static constexpr double keptAfterLastSoundSeconds = 0.025;
    static constexpr std::int64_t largestOutputFrames = 536870911;
    static constexpr int outputStreamBufferBytes = 32768;

    // The engine prepares the pad's playback; the host is only checked for, since hosted
    // inserts are reached through the insert stage. The folder is where the result is made.
    PadResampleRenderer(const PadAuditionEngine& engine, const ExternalPluginInsertProcessor* host,
                        PadResampleStages stages, juce::File temporaryFolder);

    PadResampleRenderResult render(const PadResampleRenderRequest& request) const;

private:
    const PadAuditionEngine& engine;
    const ExternalPluginInsertProcessor* host;
    PadResampleStages stages;
    juce::File temporaryFolder;
};

} // namespace nolk::audio
