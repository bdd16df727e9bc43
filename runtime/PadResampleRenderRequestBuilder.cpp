/*
 * Assembles the input for rendering one pad offline: the playback request from its descriptor, a
 * snapshot of its insert chain, and the engine's current effects, tempo and transport. The
 * snapshot is first filled from the project model and then updated with the plug-in states the
 * live host holds, so the render hears unsaved plug-in changes.
 */
#include "runtime/PadResampleRenderRequestBuilder.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "domain/InsertEffectChain.h"
#include "runtime/InsertChainSnapshotBuilder.h"
#include "runtime/PadSampleEditEngine.h"

#include <optional>

namespace nolk::runtime
{

// The mix state in the descriptor is deliberately not carried over, and velocityGain is fixed at
// full.
audio::PadAuditionRequest padAuditionRequestFor(const PadPlaybackDescriptor& descriptor)
{
    audio::PadAuditionRequest request;
    request.padTrackId = descriptor.padTrackId;
    request.sampleFile = descriptor.asset.file;
    request.sampleMetadata = descriptor.metadata;
    request.region = descriptor.region;
    request.chopCues = descriptor.chopCuePoints;
    request.triggerMode = static_cast<std::int32_t>(descriptor.triggerMode);
    request.pitchSemitones = descriptor.pitchSemitones;
    request.adsr = descriptor.adsr;
    request.loopSettings = descriptor.loop;
    request.reverse = descriptor.reverse;
    request.voiceSettings = descriptor.voice;
    request.characterEngineState = descriptor.character;
    request.muteGroup = descriptor.muteGroup;
    request.velocityGain = 1.0f;
    return request;
}

void refreshExternalPluginInsertStates(audio::MixerInsertChainSnapshot& snapshot,
                                       audio::ExternalPluginInsertProcessor* processor)
{
    if (processor == nullptr)
        return;

    for (int index = 0; index < snapshot.readableCount(); ++index)
    {
        auto& insert = snapshot.inserts[static_cast<std::size_t>(index)];
        // Built-in effects and inserts without an effect id have no hosted instance to ask.
        if (insert.externalPlugin != 1 || insert.effectId.empty())
            continue;
        // When the host returns no state, the one saved in the project stays in place.
        if (auto state = processor->captureStateForEffectId(insert.effectId))
            insert.pluginState = std::move(*state);
    }
}

std::unique_ptr<audio::PadResampleRenderRequest> buildPadResampleRenderRequest(
    const PadPlaybackDescriptor& descriptor, const domain::InsertEffectChain& padChain, int globalPadIndex,
    const PadSampleEditEngine& engine)
{
    auto request = std::make_unique<audio::PadResampleRenderRequest>();
    request->auditionRequest = padAuditionRequestFor(descriptor);

    int slotCounter = 0;
    appendInsertChainSnapshot(padChain, slotCounter, request->insertChain, nullptr, std::nullopt);
    // Has to follow the append, since it only updates inserts already in the snapshot.
    refreshExternalPluginInsertStates(request->insertChain, engine.externalPluginInsertProcessor());

    // Read once here, so later changes to the live effects or tempo do not alter these copied
    // values.
    request->liveEffects = engine.currentLiveEffectsSnapshot();
    request->globalPadIndex = globalPadIndex;
    // The comparison also sends a NaN or negative rate to 44100.
    request->sampleRate = descriptor.metadata.sampleRate > 0.0 ? descriptor.metadata.sampleRate : 44100.0;
    request->blockSize = 512;
    request->tempoBpm = engine.getSequencerTempoBpm();
    request->transportPlaying = engine.isSequencerTransportPlaying();
    return request;
}

} // namespace nolk::runtime
