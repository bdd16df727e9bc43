#pragma once

#include "audio/effects/live/LiveEffectsSnapshot.h"

namespace nolk::audio
{
class ExternalPluginInsertProcessor;
}

namespace nolk::domain
{
class PadTrackId;
}

namespace nolk::runtime
{

// The audio engine as the destructive pad-sample edits use it, on the message thread only:
// the pad's voices stop before its sample is replaced, and a stretch in beats follows the
// sequencer's tempo. The engine implements it; tests use a double.
class PadSampleEditEngine
{
public:
    virtual ~PadSampleEditEngine() = default;

    virtual void stopPad(const domain::PadTrackId& padTrackId) = 0;
    virtual double getSequencerTempoBpm() const = 0;

    // RESAMPLE prints the pad as it sounds at the request: with the transport's state, the
    // live effects and the hosted plug-ins in their current states (null: no host).
    virtual bool isSequencerTransportPlaying() const { return false; }
    virtual audio::live::LiveEffectsSnapshot currentLiveEffectsSnapshot() const { return {}; }
    virtual audio::ExternalPluginInsertProcessor* externalPluginInsertProcessor() const { return nullptr; }
};

} // namespace nolk::runtime
