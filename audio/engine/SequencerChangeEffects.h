#pragma once

#include "audio/engine/SequencerPlayback.h"

namespace nolk::audio
{

class AudioCommandSender;
class RenderAheadWorker;
class TimelineClipPlayback;
class TransportTiming;

// What a change of the sequencer's playback asks of the rest of the engine: the release of the
// sequencer's voices reaches the audio thread before the new snapshot, so the old source's
// voices end before the new source schedules (a full ring drops it, counted; the switch still
// happens); the timeline's clips take the song loop now in effect; and a move of the transport
// discards what was rendered ahead for the old position first.
//
// The thread that owns the engine's control side.
class SequencerChangeEffects final : public SequencerPlayback::Effects
{
public:
    SequencerChangeEffects(AudioCommandSender& commandSender, TimelineClipPlayback& timelineClips,
                           const SequencerPlayback& sequencerPlayback, TransportTiming& transportTiming,
                           RenderAheadWorker& renderAheadWorker) noexcept
        : commands(commandSender), clips(timelineClips), playback(sequencerPlayback), timing(transportTiming),
          renderAhead(renderAheadWorker)
    {
    }

    void postSequencerVoiceRelease() override;
    void songLoopChanged() override;
    void moveTransportTo(std::int64_t tick) override;

private:
    AudioCommandSender& commands;
    TimelineClipPlayback& clips;
    const SequencerPlayback& playback;
    TransportTiming& timing;
    RenderAheadWorker& renderAhead;
};

} // namespace nolk::audio
