// Sample-pad hits go to the voice pool (PadVoicePool), instruments to their own tables; each
// sounding voice renders into its pad's bus.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::triggerPreparedPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger)
{
    if (playback.hasInstrumentPlugin)
    {
        if (instruments.triggerPad(playback, trigger, externalPluginInsertProcessor(), voicePool))
            publishPlayheadSnapshots();
        return;
    }
    if (playback.hasMidiInstrument)
    {
        if (instruments.triggerMidiPad(playback, trigger, voicePool))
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
    if (mixerRouting.current() == nullptr)
        return; // without a routing nothing renders, and no voice advances

    // Voices apply only their own gains and pan; the pad's strip is applied once per bus when
    // the pad buses are mixed into their groups.
    const MixerChannelRoute& neutralRoute = mixerGraph.voiceRoute();
    instruments.renderPads(mixerRouting.current(), mixerGraph.buses(), externalPluginInsertProcessor(), startSample,
                           numSamples);

    voicePool.render(startSample, numSamples, neutralRoute,
                     [this](const PadAuditionVoice& voice) -> juce::AudioBuffer<float>* {
                         const int padIndex = globalPadIndexFromPadTrackId(voice.padTrackId());
                         if (padIndex < 0)
                         {
                             // A voice of no pad, such as the browser's preview, is heard through
                             // the master.
                             mixerGraph.buses().masterMixBusActive = true;
                             return &mixerGraph.buses().masterMixBus();
                         }
                         if (! mixerRouting.current()->padRoutes[static_cast<std::size_t>(padIndex)].isRouted())
                             return nullptr; // without a group it neither sounds nor advances
                         mixerGraph.buses().padBusHasSignal[static_cast<std::size_t>(padIndex)] = 1;
                         mixerGraph.buses().padBusDirty[static_cast<std::size_t>(padIndex)] = 1;
                         return &mixerGraph.buses().padBus(padIndex);
                     });
}

} // namespace nolk::audio
