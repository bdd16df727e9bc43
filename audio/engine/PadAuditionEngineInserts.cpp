// Hosted plug-ins and insert chains as the facade gives them; the banks, the latency map and
// the delay lines live in MixerInsertStage.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

// Hands the plug-in host, the delay total and offline insert work to mixerInserts, while skipped
// insert locks are counted in health. The host is kept as a raw pointer and may be null.
void PadAuditionEngine::setExternalPluginInsertProcessor(ExternalPluginInsertProcessor* processor) noexcept
{
    mixerInserts.setHost(processor);
}

// Instrument pad code fetches the host anew in each call and returns early on null, so a caller
// must test the result before using it.
ExternalPluginInsertProcessor* PadAuditionEngine::externalPluginInsertProcessor() const noexcept
{
    return mixerInserts.currentHost();
}

void PadAuditionEngine::recordExternalPluginInsertLockSkip() noexcept
{
    health.countInsertLockSkip();
}

int PadAuditionEngine::pluginDelayCompensationSamples() const noexcept
{
    return mixerInserts.delayCompensationSamples();
}

// Failure comes back through the bool and the error text, both passed on from mixerInserts; the
// caller supplies the bank.
bool PadAuditionEngine::prepareOfflineInsertProcessorBank(MixerInsertProcessorBank& bank,
                                                          const MixerInsertChainSnapshot& chain, double rate,
                                                          int blockSize, int channels, double tempo,
                                                          juce::String& error) const
{
    return mixerInserts.prepareOfflineBank(bank, chain, rate, blockSize, channels, tempo, error);
}

// Being noexcept with no result, this cannot report a failure, unlike the prepare call.
void PadAuditionEngine::processOfflineInsertChain(MixerInsertProcessorBank& bank, const MixerInsertChainSnapshot& chain,
                                                  juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                                  double tempo) const noexcept
{
    mixerInserts.processOfflineChain(bank, chain, buffer, startSample, numSamples, tempo);
}

} // namespace nolk::audio
