#pragma once

#include <cstdint>

namespace nolk::audio
{

// Who started a voice or an instrument note, so that manual-only stops and sequencer
// releases each find their own.
enum class PadTriggerSource : std::uint8_t
{
    manual = 0,    // UI, MIDI input, controller
    sequencer = 1,
};

} // namespace nolk::audio
