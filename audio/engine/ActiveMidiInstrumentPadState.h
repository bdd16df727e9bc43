#pragma once

#include "audio/engine/HeldPadNotes.h"
#include "domain/MidiInstrumentSource.h"
#include "domain/PadTrackId.h"

#include <cstddef>

namespace nolk::audio
{

// The notes a MIDI-instrument pad holds on its external device. Its source's texts live in
// storage reserved at construction, so the rendering thread can take a new source without
// touching the allocator.
struct ActiveMidiInstrumentPadState : HeldPadNotes
{
    static constexpr std::size_t sourceTextCapacity = 255;

    ActiveMidiInstrumentPadState()
    {
        midiSource.midiOutputIdentifier.reserve(sourceTextCapacity);
        midiSource.midiOutputName.reserve(sourceTextCapacity);
        midiSource.audioInputName.reserve(sourceTextCapacity);
    }

    domain::PadTrackId padTrackId;
    domain::MidiInstrumentSource midiSource;
    bool active { false };

    static bool fits(const domain::MidiInstrumentSource& source) noexcept
    {
        return source.midiOutputIdentifier.size() <= sourceTextCapacity
               && source.midiOutputName.size() <= sourceTextCapacity
               && source.audioInputName.size() <= sourceTextCapacity;
    }

    // Copies into the reserved texts; false, changing nothing, when a text does not fit.
    bool takeSource(const domain::MidiInstrumentSource& source) noexcept
    {
        if (! fits(source))
            return false;
        midiSource.midiOutputIdentifier.assign(source.midiOutputIdentifier);
        midiSource.midiOutputName.assign(source.midiOutputName);
        midiSource.rootNoteMidi = source.rootNoteMidi;
        midiSource.audioInputFirstChannel = source.audioInputFirstChannel;
        midiSource.audioInputName.assign(source.audioInputName);
        midiSource.latencyCompensationMs = source.latencyCompensationMs;
        return true;
    }

    void reset() noexcept
    {
        padTrackId = domain::PadTrackId();
        midiSource.midiOutputIdentifier.clear();
        midiSource.midiOutputName.clear();
        midiSource.rootNoteMidi = 60;
        midiSource.audioInputFirstChannel = -1;
        midiSource.audioInputName.clear();
        midiSource.latencyCompensationMs = 0;
        clearNotes();
        active = false;
    }
};

} // namespace nolk::audio
