#pragma once

#include <cstdint>
#include <vector>

namespace nolk::audio::kvist
{

// Delay-line state of one channel of an insert. The history is sized when the processor is
// prepared; a reset clears the counters and leaves the samples, which `filledSamples` gates.
struct ChannelState
{
    std::vector<float> history;
    std::int32_t writeIndex { 0 };
    std::int32_t filledSamples { 0 }; // written since the last reset, saturating at the length
    double delaySamples { -1.0 };     // glided delay; negative until the first block sets it
    float toneState { 0.0f };         // tape-delay tone smoother
    float crackleState { 0.0f };      // vinyl crackle value, decaying between clicks
};

} // namespace nolk::audio::kvist
