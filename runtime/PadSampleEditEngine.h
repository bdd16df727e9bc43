#pragma once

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
};

} // namespace nolk::runtime
