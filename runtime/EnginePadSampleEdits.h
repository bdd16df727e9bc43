#pragma once

#include "runtime/PadSampleEditEngine.h"

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{

// The destructive pad-sample edits' view of the audio engine, served by the engine itself.
// Holds the engine by reference: the engine must outlive it. Message thread only.
class EnginePadSampleEdits final : public PadSampleEditEngine
{
public:
    explicit EnginePadSampleEdits(audio::PadAuditionEngine& engine) noexcept;

    void stopPad(const domain::PadTrackId& padTrackId) override;
    double getSequencerTempoBpm() const override;
    bool isSequencerTransportPlaying() const override;
    audio::live::LiveEffectsSnapshot currentLiveEffectsSnapshot() const override;
    audio::ExternalPluginInsertProcessor* externalPluginInsertProcessor() const override;

private:
    audio::PadAuditionEngine& engine;
};

} // namespace nolk::runtime
