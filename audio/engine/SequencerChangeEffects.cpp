#include "audio/engine/SequencerChangeEffects.h"

#include "audio/engine/AudioCommandSender.h"
#include "audio/engine/TimelineClipPlayback.h"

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
    clips.publishLoop([this] { return playback.clipLoopRange(); });
}

} // namespace nolk::audio
