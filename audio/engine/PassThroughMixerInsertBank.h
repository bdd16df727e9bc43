#pragma once

#include "audio/engine/MixerInsertBank.h"

namespace nolk::audio
{

// The bank until the insert processors are attached: prepared like any bank, it passes every
// chain unprocessed.
class PassThroughMixerInsertBank final : public MixerInsertBank
{
public:
    void prepare(const MixerInsertBankFormat& format, const MixerRoutingSnapshot& routing) override;
    void release() override;
    bool isPreparedFor(const MixerInsertBankFormat& format) const noexcept override;
    void applyRouting(const MixerRoutingSnapshot& routing) noexcept override;
    void processChain(const MixerInsertChainSnapshot& chain, juce::AudioBuffer<float>& buffer, int startSample,
                      int numSamples) noexcept override;

private:
    MixerInsertBankFormat preparedFormat;
    bool prepared { false };
};

} // namespace nolk::audio
