// Sample-pad hits go to the voice pool (PadVoicePool), instruments to their own tables; each
// sounding voice renders into its pad's bus.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger)
{
    if (playback.hasInstrumentPlugin)
    {
        if (instruments.triggerPad(playback, trigger, externalPluginInsertProcessor(), voicePool.triggerSerials()))
            publishPlayheadSnapshots();
        return;
    }
    if (playback.hasMidiInstrument)
    {
        if (instruments.triggerMidiPad(playback, trigger, voicePool.triggerSerials()))
            publishPlayheadSnapshots();
        return;
    }
    if (! playback.valid || playback.audio == nullptr)
        return;

    if (! voicePool.startHit(playback, trigger, deviceFormat.sampleRate()))
    {
        health.countVoiceExhaustion(); // the rest of the hit is dropped
        return;
    }
    publishPlayheadSnapshots();
}

void PadAuditionEngine::renderVoices(int startSample, int numSamples)
{
    const auto* routing = mixerRouting.current();
    if (routing == nullptr)
        return; // without a routing nothing renders, and no voice advances

    auto& buses = mixerGraph.buses();
    instruments.renderPads(routing, buses, externalPluginInsertProcessor(), startSample, numSamples);

    // Voices apply only their own gains and pan; the pad's strip is applied once per bus when
    // the pad buses are mixed into their groups.
    voicePool.render(startSample, numSamples, mixerGraph.voiceRoute(),
                     [routing, &buses](const PadAuditionVoice& voice) -> juce::AudioBuffer<float>* {
                         const int padIndex = globalPadIndexOf(voice.padTrackId());
                         if (padIndex < 0)
                         {
                             // A voice of no pad, such as the browser's preview, is heard through
                             // the master.
                             buses.masterMixBusActive = true;
                             return &buses.masterMixBus();
                         }
                         const auto pad = static_cast<std::size_t>(padIndex);
                         if (! routing->padRoutes[pad].isRouted())
                             return nullptr; // without a group it neither sounds nor advances
                         buses.padBusHasSignal[pad] = 1;
                         buses.padBusDirty[pad] = 1;
                         return &buses.padBus(padIndex);
                     });
}

} // namespace nolk::audio
