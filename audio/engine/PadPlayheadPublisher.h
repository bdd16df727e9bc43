#pragma once

namespace nolk::audio
{

class AudioClock;
class InstrumentPlayback;
class PadPlayheadBoard;
class PadVoicePool;
class TransportTiming;

// Publishes the pads' playheads after every block and trigger: the sounding voices and the
// instruments' held notes, at the time and over the horizon the block was stamped with (the
// clock's time and a tenth of a second before the first block).
//
// Rendering thread, or while no block renders.
class PadPlayheadPublisher
{
public:
    PadPlayheadPublisher(PadPlayheadBoard& playheadBoard, const TransportTiming& transportTiming,
                         const AudioClock& audioClock, const PadVoicePool& voicePool,
                         const InstrumentPlayback& instrumentPlayback) noexcept
        : board(playheadBoard), timing(transportTiming), clock(audioClock), voices(voicePool),
          instruments(instrumentPlayback)
    {
    }

    void publish() noexcept;
    // Every pad inactive.
    void publishInactive() noexcept;

private:
    PadPlayheadBoard& board;
    const TransportTiming& timing;
    const AudioClock& clock;
    const PadVoicePool& voices;
    const InstrumentPlayback& instruments;
};

} // namespace nolk::audio
