#pragma once

#include <cstdint>
#include <string>

namespace nolk::sequencer
{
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
    // Loads the text as the whole sequencer state; empty text clears it. False when the text
    // cannot be used.
    virtual bool loadSequencerStateJson(const std::string& json) = 0;
    // Stops the sequencer transport and resets all sequencer content to defaults.
    virtual void clearSequencerState() = 0;

    virtual void killAllAudioNow() = 0;
    virtual void refreshSequencerPlaybackSongSnapshot() = 0;
    virtual bool setSequencerPlaybackSequenceNumber(std::uint8_t number) = 0;
    virtual bool isSequencerTransportPlaying() const = 0;

    virtual sequencer::SequencerPatternEngine& sequencerPatternEngine() = 0;
    virtual sequencer::SequencerSequenceEngine& sequencerSequenceEngine() = 0;
    virtual sequencer::SequencerArrangementEngine& sequencerArrangement() = 0;
};

} // namespace nolk::runtime
