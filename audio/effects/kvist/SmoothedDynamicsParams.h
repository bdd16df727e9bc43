#pragma once

namespace nolk::audio::kvist
{

// Derived settings of a dynamics type, glided a second time (90 ms) so that a knob move does
// not make the gain computer jump. Not primed means the next block takes its targets directly.
struct SmoothedDynamicsParams
{
    float thresholdDb { 0.0f };
    float ratio { 1.0f };
    float attackMs { 1.0f };
    float releaseMs { 100.0f };
    float makeupDb { 0.0f };
    bool primed { false };
};

} // namespace nolk::audio::kvist
