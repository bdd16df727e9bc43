/*
 * Stores the given rate and block size as they are, replacing both.
 */
#include "audio/engine/AudioGraph.h"

namespace nolk::audio
{

void AudioGraph::prepare(double newSampleRate, int newMaximumBlockSize) noexcept
{
    rate = newSampleRate;
    blockSize = newMaximumBlockSize;
}

} // namespace nolk::audio
