#pragma once

#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <cstdint>

namespace nolk::audio::kvist
{

// Tests' view of the processor's insides; only while nothing else processes.
class KvistEffectProcessorTestAccess
{
public:
    // From now on the delays read and write sample by sample, never a piece's reads first.
    static void readDelaysSampleBySample(KvistEffectProcessor& processor) { processor.delayReadsMayGoFirst = false; }
    // How many samples the delays processed with a piece's reads ahead of its writes.
    static std::int64_t delaySamplesReadFirst(const KvistEffectProcessor& processor)
    {
        return processor.delaySamplesReadFirst;
    }
};

} // namespace nolk::audio::kvist
