#pragma once

namespace nolk::audio
{

// The note an external MIDI instrument receives for a pad key: key 60 plays the instrument's
// root note, every other key moves from there, and the result stays within 0..127.
int midiInstrumentNoteForKey(int key, int rootNote) noexcept;

} // namespace nolk::audio
