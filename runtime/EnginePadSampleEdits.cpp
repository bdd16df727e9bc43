/*
 * Forwards every call straight to the audio engine and returns its answer as of that moment, so
 * nothing is cached here between calls.
 */
#include "runtime/EnginePadSampleEdits.h"

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::runtime
{

EnginePadSampleEdits::EnginePadSampleEdits(audio::PadAuditionEngine& audioEngine) noexcept : engine(audioEngine) {}

void EnginePadSampleEdits::stopPad(const domain::PadTrackId& padTrackId)
{
    engine.stopPad(padTrackId);
}

double EnginePadSampleEdits::getSequencerTempoBpm() const
{
    return engine.getSequencerTempoBpm();
}

bool EnginePadSampleEdits::isSequencerTransportPlaying() const
{
    return engine.isSequencerTransportPlaying();
}

audio::live::LiveEffectsSnapshot EnginePadSampleEdits::currentLiveEffectsSnapshot() const
{
    return engine.currentLiveEffectsSnapshot();
}

// Passes the engine's pointer on unchanged; this class neither owns nor keeps it.
audio::ExternalPluginInsertProcessor* EnginePadSampleEdits::externalPluginInsertProcessor() const
{
    return engine.externalPluginInsertProcessor();
}

} // namespace nolk::runtime
