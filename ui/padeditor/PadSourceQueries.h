#pragma once

#include "domain/PadTrackModel.h"

namespace nolk::ui
{

// Whether a pad (none counts as not) plays a plug-in or MIDI instrument rather than a sample.
inline bool isInstrumentKind(const domain::PadTrackModel* pad)
{
    return pad != nullptr
           && (pad->state() == domain::PadSourceKind::instrumentPlugin
               || pad->state() == domain::PadSourceKind::midiInstrument);
}

// A pad's audio sample; none without a pad or when it holds no sample.
inline const domain::AudioSampleSource* sampleOf(const domain::PadTrackModel* pad)
{
    return pad != nullptr ? pad->audioSampleSource() : nullptr;
}

} // namespace nolk::ui
