/*
 * Stores the given rate unchanged, since no signal state depends on it.
 */
#include "audio/effects/character/CleanCharacterProcessor.h"

namespace nolk::audio
{

void CleanCharacterProcessor::reset(double newSampleRate)
{
    rate = newSampleRate;
}

} // namespace nolk::audio
