/*
 * Gives the session one interface to the engine's sequencer: state saving and loading, transport,
 * tempo, patterns and the editing engines. The calls are forwarded to one referenced engine, so
 * the view itself holds no sequencer state. State travels in two forms, as text and as a kept
 * value, each with its own save and load calls.
 */
#pragma once

#include "runtime/SessionSequencerEngine.h"

namespace nolk::audio
{
// Declared only, since the class needs no more than a reference; the source file includes the full
// type.
class PadAuditionEngine;
}

namespace nolk::runtime
{

// The project session's view of the audio engine's sequencer, served by the engine itself.
// Holds the engine by reference: the engine must outlive it. Message thread only.
class EngineSessionSequencer final : public SessionSequencerEngine
{
public:
    explicit EngineSessionSequencer(audio::PadAuditionEngine& engine) noexcept;

    // Built on saveSequencerStateText, so both reuse the same last text of the thread; this one
    // returns it as a plain string.
    std::string saveSequencerStateJson() override;
    domain::SharedText saveSequencerStateText() override;
    bool loadSequencerStateJson(const std::string& json) override;
    // The shared pointer is to a const value, so a holder can read the state or load it back but
    // not alter it.
    std::shared_ptr<const audio::SequencerStateValue> keepSequencerState() override;
    void loadSequencerStateValue(const audio::SequencerStateValue& value) override;
    void clearSequencerState() override;

    void killAllAudioNow() override;
    // Returns nothing although the engine's call gives a result, which is dropped.
    void refreshSequencerPlaybackSongSnapshot() override;
    bool setSequencerPlaybackSequenceNumber(std::uint8_t number) override;
    bool isSequencerTransportPlaying() const override;

    double getSequencerTempoBpm() const override;
    void setSequencerTempoBpm(double bpm) override;
    int getSequencerSignatureNumerator() const override;
    int getSequencerSignatureDenominator() const override;
    bool setSequencerSignature(int numerator, int denominator) override;
    std::int64_t getSequencerPlayheadTick() const override;
    std::int64_t getSequencerTransportTick() const override;
    bool isSequencerCountInActive() const override;
    std::int64_t getSequencerCountInRemainingTicks() const override;
    std::uint8_t getSequencerPlaybackSequenceNumber() const override;
    std::uint64_t getSequencerPlaybackPatternId() const override;
    bool setSequencerActivePatternId(std::uint64_t patternId) override;
    bool setSequencerPlaybackPatternId(std::uint64_t patternId) override;
    void clearSequencerPlaybackPattern() override;
    bool deleteSequencerPattern(std::uint64_t patternId) override;
    std::uint64_t addSequencerPatternEventWithPlaybackSuppression(std::uint64_t patternId, int globalPadIndex,
                                                                  std::int64_t startTick,
                                                                  const sequencer::PadEventDefaults& defaults,
                                                                  std::int64_t suppressUntilTick) override;

    // The three accessors hand out the engine's own objects, so calls made on them go past this
    // class.
    sequencer::SequencerPatternEngine& sequencerPatternEngine() override;
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine() override;
    sequencer::SequencerArrangementEngine& sequencerArrangement() override;

private:
    // Several views may refer to one engine and then act on the same sequencer.
    audio::PadAuditionEngine& engine;
};

} // namespace nolk::runtime
