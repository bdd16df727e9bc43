#pragma once

#include <cstdint>

namespace nolk::domain
{

enum class MidiControlSourceKind : std::uint8_t
{
    controller = 0,
    pitchWheel = 1,
    channelPressure = 2,
    notePressure = 3,
};

// One incoming MIDI control on one channel. Default-constructed it names no channel and is
// invalid until filled in.
struct MidiControlSource
{
    MidiControlSourceKind kind { MidiControlSourceKind::controller };
    std::int32_t channel { 0 }; // 1..16
    std::int32_t number { 0 };  // controller or note number 0..127; 0 for pitch wheel and channel pressure

    bool isValid() const noexcept;

    bool operator==(const MidiControlSource&) const = default;
};

// Same kind, channel and number.
bool midiSourcesEqual(const MidiControlSource& a, const MidiControlSource& b) noexcept;

} // namespace nolk::domain
