/*
 * Fulfils the insert bank interface while leaving audio untouched: prepare remembers the format,
 * isPreparedFor compares against it until release, and routing and chains are ignored.
 */
#include "audio/engine/PassThroughMixerInsertBank.h"

namespace nolk::audio
{

void PassThroughMixerInsertBank::prepare(const MixerInsertBankFormat& format, const MixerRoutingSnapshot&)
{
    preparedFormat = format;
    prepared = true;
}

void PassThroughMixerInsertBank::release()
{
    preparedFormat = {};
    prepared = false;
}

bool PassThroughMixerInsertBank::isPreparedFor(const MixerInsertBankFormat& format) const noexcept
{
    // The flag is needed besides the format, because a released bank holds a default format that a
    // caller's could equal.
    return prepared && preparedFormat == format;
}

void PassThroughMixerInsertBank::applyRouting(const MixerRoutingSnapshot&) noexcept {}

void PassThroughMixerInsertBank::processChain(const MixerInsertChainSnapshot&, juce::AudioBuffer<float>&, int,
                                              int) noexcept
{
}

} // namespace nolk::audio
