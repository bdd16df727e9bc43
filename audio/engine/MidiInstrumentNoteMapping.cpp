#include "audio/engine/MidiInstrumentNoteMapping.h"

#include <algorithm>
#include <cstdint>

namespace nolk::audio
{

int midiInstrumentNoteForKey(int key, int rootNote) noexcept
{
    // Wide arithmetic: neither value is trusted to be a MIDI number.
    const auto note = static_cast<std::int64_t>(key) + rootNote - 60;
    return static_cast<int>(std::clamp<std::int64_t>(note, 0, 127));
}

} // namespace nolk::audio
