#pragma once

#include "audio/engine/HeldPadNotes.h"
#include "audio/engine/InstrumentIdText.h"
#include "domain/PadTrackId.h"

namespace nolk::audio
{

// The notes an instrument-plug-in pad holds on its hosted instrument, and the rendering passes
// left after its last note ended.
struct ActiveInstrumentPadState : HeldPadNotes
{
    domain::PadTrackId padTrackId;
    InstrumentIdText instrumentId; // the id under which the plug-in host knows the instance
    std::int32_t tailBlocks { 0 };
    bool active { false };

    // Every field back to zero or empty, keeping the id's reserved storage.
    void reset() noexcept
    {
        padTrackId = domain::PadTrackId();
        instrumentId.clear();
        clearNotes();
        tailBlocks = 0;
        active = false;
    }
};

} // namespace nolk::audio
