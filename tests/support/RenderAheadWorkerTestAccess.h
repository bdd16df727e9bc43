#pragma once

#include "audio/engine/RenderAheadWorker.h"

namespace nolk::audio
{

// Tests' hooks into the render-ahead worker, between device blocks on the test's thread.
class RenderAheadWorkerTestAccess
{
public:
    // The mark a worker sets while it renders the graph.
    static void setWorkerRendering(RenderAheadWorker& worker, bool rendering) noexcept
    {
        worker.workerRendering.store(rendering);
    }
    // While no block renders: the FIFO as if the worker had written frames of this value.
    static bool writeFrames(RenderAheadWorker& worker, int frames, float value)
    {
        juce::AudioBuffer<float> block(worker.channels(), frames);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill(block.getWritePointer(channel), value, frames);
        return worker.fifo.write(block, block.getNumChannels(), frames);
    }
};

} // namespace nolk::audio
