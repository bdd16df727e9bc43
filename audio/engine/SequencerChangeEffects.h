#pragma once

#include "audio/engine/SequencerPlayback.h"

namespace nolk::audio
{

class AudioCommandSender;
class TimelineClipPlayback;

// What a change of the sequencer's playback asks of the rest of the engine: the release of the
// sequencer's voices reaches the audio thread before the new snapshot, so the old source's
// voices end before the new source schedules (a full ring drops it, counted; the switch still
// happens); and the timeline's clips take the song loop now in effect.
//
// The thread that owns the engine's control side.
class SequencerChangeEffects final : public SequencerPlayback::Effects
{
public:
    SequencerChangeEffects(AudioCommandSender& commandSender, TimelineClipPlayback& timelineClips,
                           const SequencerPlayback& sequencerPlayback) noexcept
        : commands(commandSender), clips(timelineClips), playback(sequencerPlayback)
    {
    }

    void postSequencerVoiceRelease() override;
    void songLoopChanged() override;

private:
    AudioCommandSender& commands;
    TimelineClipPlayback& clips;
    const SequencerPlayback& playback;
};

} // namespace nolk::audio
