#include "runtime/EngineSessionSequencer.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/SequencerStateTextWriter.h"
#include "audio/engine/SequencerStateValue.h"

namespace nolk::runtime
{

EngineSessionSequencer::EngineSessionSequencer(audio::PadAuditionEngine& audioEngine) noexcept : engine(audioEngine) {}

std::string EngineSessionSequencer::saveSequencerStateJson()
{
    return saveSequencerStateText().str();
}

domain::SharedText EngineSessionSequencer::saveSequencerStateText()
{
    // The engine's own text, but an edit changes a small part of the state, and the unchanged
    // parts (the patterns, the song) are taken from the last text rather than built and written
    // again. The last text is kept for the thread rather than by this view: most views of the
    // engine are made for one edit (a tool call, a timeline edit) and would each start without
    // one. The thread is the message thread, where the session and its views live (a thread
    // that wrote too would keep a text of its own, never share one). Its engines share the
    // text, which is safe: a part is reused only when it equals the part last written, or when
    // its engine's content stamp, which no other engine has, is the one last written.
    thread_local audio::SequencerStateTextWriter stateText;
    return engine.saveSequencerStateText(stateText);
}

bool EngineSessionSequencer::loadSequencerStateJson(const std::string& json)
{
    return engine.loadSequencerStateJson(json);
}

std::shared_ptr<const audio::SequencerStateValue> EngineSessionSequencer::keepSequencerState()
{
    // Kept for the thread, as the text writer is: a value shares its runs with the value kept
    // last only when they read the same, whichever engine it came from. It holds that last
    // value until the next keep, also past the project's close: the memory of one state, and
    // a later project's keep shares nothing it does not read alike.
    thread_local audio::SequencerStateValueKeeper keeper;
    return engine.keepSequencerState(keeper);
}

void EngineSessionSequencer::loadSequencerStateValue(const audio::SequencerStateValue& value)
{
    engine.loadSequencerStateValue(value);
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

double EngineSessionSequencer::getSequencerTempoBpm() const { return engine.getSequencerTempoBpm(); }
void EngineSessionSequencer::setSequencerTempoBpm(double bpm) { engine.setSequencerTempoBpm(bpm); }
int EngineSessionSequencer::getSequencerSignatureNumerator() const { return engine.getSequencerSignatureNumerator(); }
int EngineSessionSequencer::getSequencerSignatureDenominator() const { return engine.getSequencerSignatureDenominator(); }

bool EngineSessionSequencer::setSequencerSignature(int numerator, int denominator)
{
    return engine.setSequencerSignature(numerator, denominator);
}

std::int64_t EngineSessionSequencer::getSequencerPlayheadTick() const { return engine.getSequencerPlayheadTick(); }
std::int64_t EngineSessionSequencer::getSequencerTransportTick() const { return engine.getSequencerTransportTick(); }
bool EngineSessionSequencer::isSequencerCountInActive() const { return engine.isSequencerCountInActive(); }

std::int64_t EngineSessionSequencer::getSequencerCountInRemainingTicks() const
{
    return engine.getSequencerCountInRemainingTicks();
}

std::uint8_t EngineSessionSequencer::getSequencerPlaybackSequenceNumber() const
{
    return engine.getSequencerPlaybackSequenceNumber();
}

std::uint64_t EngineSessionSequencer::getSequencerPlaybackPatternId() const
{
    return engine.getSequencerPlaybackPatternId();
}

bool EngineSessionSequencer::setSequencerActivePatternId(std::uint64_t patternId)
{
    return engine.setSequencerActivePatternId(patternId);
}

bool EngineSessionSequencer::setSequencerPlaybackPatternId(std::uint64_t patternId)
{
    return engine.setSequencerPlaybackPatternId(patternId);
}

void EngineSessionSequencer::clearSequencerPlaybackPattern() { engine.clearSequencerPlaybackPattern(); }
bool EngineSessionSequencer::deleteSequencerPattern(std::uint64_t patternId) { return engine.deleteSequencerPattern(patternId); }

std::uint64_t EngineSessionSequencer::addSequencerPatternEventWithPlaybackSuppression(
    std::uint64_t patternId, int globalPadIndex, std::int64_t startTick, const sequencer::PadEventDefaults& defaults,
    std::int64_t suppressUntilTick)
{
    return engine.addSequencerPatternEventWithPlaybackSuppression(patternId, globalPadIndex, startTick, defaults,
                                                                  suppressUntilTick);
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
