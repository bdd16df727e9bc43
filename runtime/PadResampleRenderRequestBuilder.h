#pragma once

#include "audio/engine/PadResampleRenderRequest.h"
#include "runtime/PadPlaybackDescriptor.h"

#include <memory>

namespace nolk::domain
{
struct InsertEffectChain;
}

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
}

namespace nolk::runtime
{

class PadSampleEditEngine;

// The pad played once at full velocity: its sample, region, cues, playback and character
// settings, as the sequencer and the offline renders play it.
audio::PadAuditionRequest padAuditionRequestFor(const PadPlaybackDescriptor& descriptor);

// Replaces the saved state of each hosted plug-in insert of the snapshot with the state the
// host holds now, where it has one. Nothing without a host. Message thread.
void refreshExternalPluginInsertStates(audio::MixerInsertChainSnapshot& snapshot,
                                       audio::ExternalPluginInsertProcessor* processor);

// The RESAMPLE render input of a sample pad, built on the message thread at the request: the
// pad played once at full gain (its mix level, pan and sends are not printed) through its own
// inserts as they are at this moment, with the engine's live effects, tempo and transport, at
// the sample's rate (44100 when unknown) in blocks of 512.
std::unique_ptr<audio::PadResampleRenderRequest> buildPadResampleRenderRequest(
    const PadPlaybackDescriptor& descriptor, const domain::InsertEffectChain& padChain, int globalPadIndex,
    const PadSampleEditEngine& engine);

} // namespace nolk::runtime
