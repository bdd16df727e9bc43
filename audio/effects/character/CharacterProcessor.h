#pragma once

namespace nolk::audio
{

// The family of per-voice character processors (clean, Tessik, Pallo). Only the reset is
// shared; each processor's sample operation is non-virtual, and a voice calls the concrete
// class directly for every sample.
class CharacterProcessor
{
public:
    virtual ~CharacterProcessor() = default;

    // Back to the initial signal state at this output rate (at least 1 Hz).
    virtual void reset(double sampleRate) = 0;
};

} // namespace nolk::audio
