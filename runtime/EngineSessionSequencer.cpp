#include "runtime/EngineSessionSequencer.h"

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::runtime
{

EngineSessionSequencer::EngineSessionSequencer(audio::PadAuditionEngine& audioEngine) noexcept : engine(audioEngine) {}

std::string EngineSessionSequencer::saveSequencerStateJson()
{
    return engine.saveSequencerStateJson();
}

bool EngineSessionSequencer::loadSequencerStateJson(const std::string& json)
{
    return engine.loadSequencerStateJson(json);
}

void EngineSessionSequencer::clearSequencerState()
{
    engine.clearSequencerState();
}

void EngineSessionSequencer::killAllAudioNow()
{
    engine.killAllAudioNow();
}

void EngineSessionSequencer::refreshSequencerPlaybackSongSnapshot()
{
    // The result only reports broken song references; the song is published either way.
    engine.refreshSequencerPlaybackSongSnapshot();
}

bool EngineSessionSequencer::setSequencerPlaybackSequenceNumber(std::uint8_t number)
{
    return engine.setSequencerPlaybackSequenceNumber(number);
}

bool EngineSessionSequencer::isSequencerTransportPlaying() const
{
    return engine.isSequencerTransportPlaying();
}

sequencer::SequencerPatternEngine& EngineSessionSequencer::sequencerPatternEngine()
{
    return engine.sequencerPatternEngine();
}

sequencer::SequencerSequenceEngine& EngineSessionSequencer::sequencerSequenceEngine()
{
    return engine.sequencerSequenceEngine();
}

sequencer::SequencerArrangementEngine& EngineSessionSequencer::sequencerArrangement()
{
    return engine.sequencerArrangement();
}

} // namespace nolk::runtime
