#pragma once

#include "audio/effects/character/CharacterProcessor.h"

namespace nolk::audio
{

// The uncoloured engine: it only remembers its rate. A clean voice passes its samples on
// unchanged and needs no instance of it.
class CleanCharacterProcessor final : public CharacterProcessor
{
public:
    void reset(double newSampleRate) override;
    double sampleRate() const noexcept { return rate; }

private:
    double rate { 0.0 };
};

} // namespace nolk::audio
