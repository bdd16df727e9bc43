#pragma once

#include "domain/SharedText.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolk::audio
{
struct SequencerStateValue;
}

namespace nolk::sequencer
{
struct PadEventDefaults;
class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace nolk::sequencer

namespace nolk::runtime
{

// The audio engine's sequencer as the project session uses it: its state as JSON text, its
// three sequencer engines, and the few transport calls the session makes. The engine's
// sequencer facade serves it through EngineSessionSequencer; tests use a double.
class SessionSequencerEngine
{
public:
    virtual ~SessionSequencerEngine() = default;

    // The whole sequencer state as the text stored in the project.
    virtual std::string saveSequencerStateJson() = 0;
    // The same text in pieces that the texts before and after an edit share where it changed
    // nothing.
    virtual domain::SharedText saveSequencerStateText() { return domain::SharedText(saveSequencerStateJson()); }
    // Loads the text as the whole sequencer state; empty text clears it. False when the text
    // cannot be used.
    virtual bool loadSequencerStateJson(const std::string& json) = 0;
    // The whole state as a value to keep, sharing with the value kept before what is unchanged
    // since; null from an engine that keeps none, whose text is then what restores it.
    // Both of the pair are declared by every engine: one that keeps values but cannot load
    // them would make undo do nothing.
    virtual std::shared_ptr<const audio::SequencerStateValue> keepSequencerState() = 0;
    // Loads a value this engine kept as the text written from it would load.
    virtual void loadSequencerStateValue(const audio::SequencerStateValue& value) = 0;
    // Stops the sequencer transport and resets all sequencer content to defaults.
    virtual void clearSequencerState() = 0;

    virtual void killAllAudioNow() = 0;
    virtual void refreshSequencerPlaybackSongSnapshot() = 0;
    virtual bool setSequencerPlaybackSequenceNumber(std::uint8_t number) = 0;
    virtual bool isSequencerTransportPlaying() const = 0;

    // --- Tempo, signature, playhead and what plays, for the sequencer edit commands ----------
    virtual double getSequencerTempoBpm() const = 0;
    // The transport holds the tempo to 30..320 BPM.
    virtual void setSequencerTempoBpm(double bpm) = 0;
    virtual int getSequencerSignatureNumerator() const = 0;
    virtual int getSequencerSignatureDenominator() const = 0;
    // Accepts 3/4, 4/4, 5/4, 6/8 and 7/8 only.
    virtual bool setSequencerSignature(int numerator, int denominator) = 0;
    // Where the playhead is heard: within the playing pattern or sequence, and within the song
    // loop while the loop is in effect. Negative before playback starts.
    virtual std::int64_t getSequencerPlayheadTick() const = 0;
    // The transport's own tick, which keeps counting while a source repeats: the tick a
    // suppression of playback runs until.
    virtual std::int64_t getSequencerTransportTick() const = 0;
    virtual bool isSequencerCountInActive() const = 0;
    virtual std::int64_t getSequencerCountInRemainingTicks() const = 0;
    virtual std::uint8_t getSequencerPlaybackSequenceNumber() const = 0;
    // The current pattern when it exists, else 0.
    virtual std::uint64_t getSequencerPlaybackPatternId() const = 0;
    // Makes an existing pattern current without switching the playback source.
    virtual bool setSequencerActivePatternId(std::uint64_t patternId) = 0;
    // Makes an existing pattern current and pattern playback the source.
    virtual bool setSequencerPlaybackPatternId(std::uint64_t patternId) = 0;
    virtual void clearSequencerPlaybackPattern() = 0;
    // Also removes the pattern's arrangement and sequence references.
    virtual bool deleteSequencerPattern(std::uint64_t patternId) = 0;
    // Adds the event and keeps the sequencer from playing it before `suppressUntilTick`, so a
    // hit just heard live is not sounded again in the same pass. The new event id, or 0.
    virtual std::uint64_t addSequencerPatternEventWithPlaybackSuppression(std::uint64_t patternId, int globalPadIndex,
                                                                          std::int64_t startTick,
                                                                          const sequencer::PadEventDefaults& defaults,
                                                                          std::int64_t suppressUntilTick) = 0;

    virtual sequencer::SequencerPatternEngine& sequencerPatternEngine() = 0;
    virtual sequencer::SequencerSequenceEngine& sequencerSequenceEngine() = 0;
    virtual sequencer::SequencerArrangementEngine& sequencerArrangement() = 0;
};

} // namespace nolk::runtime
