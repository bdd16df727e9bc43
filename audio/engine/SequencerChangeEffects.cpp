/*
 * Carries out the sequencer's requests on other parts of the engine: a voice release command, a
 * new loop for the clips and a transport seek.
 */
#include "audio/engine/SequencerChangeEffects.h"

#include "audio/engine/AudioCommandSender.h"
#include "audio/engine/RenderAheadWorker.h"
#include "audio/engine/TimelineClipPlayback.h"
#include "audio/engine/TransportTiming.h"

namespace nolk::audio
{

void SequencerChangeEffects::postSequencerVoiceRelease()
{
    AudioCommand command;
    command.type = AudioCommandType::releaseAllSequencerVoices;
    commands.post(command);
}

void SequencerChangeEffects::songLoopChanged()
{
    // Handed over as a function that works out the range when it is called.
    clips.publishLoop([this] { return playback.clipLoopRange(); });
}

void SequencerChangeEffects::moveTransportTo(std::int64_t tick)
{
    renderAhead.requestFlush();
    timing.transport().seekToTick(tick);
}

} // namespace nolk::audio
