#pragma once

#include "runtime/SessionSequencerEngine.h"

namespace nolk::audio
{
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

    std::string saveSequencerStateJson() override;
    bool loadSequencerStateJson(const std::string& json) override;
    void clearSequencerState() override;

    void killAllAudioNow() override;
    void refreshSequencerPlaybackSongSnapshot() override;
    bool setSequencerPlaybackSequenceNumber(std::uint8_t number) override;
    bool isSequencerTransportPlaying() const override;

    sequencer::SequencerPatternEngine& sequencerPatternEngine() override;
    sequencer::SequencerSequenceEngine& sequencerSequenceEngine() override;
    sequencer::SequencerArrangementEngine& sequencerArrangement() override;

private:
    audio::PadAuditionEngine& engine;
};

} // namespace nolk::runtime
