#pragma once

#include <cstdint>
#include <string>

namespace nolk::domain
{

// An external instrument a pad plays through a MIDI output, optionally returning its audio
// through a device input.
struct MidiInstrumentSource
{
    std::string midiOutputIdentifier;
    std::string midiOutputName;
    std::int32_t rootNoteMidi { 60 };            // 36..96
    std::int32_t audioInputFirstChannel { -1 };  // -1: no audio return
    std::string audioInputName;
    std::int32_t latencyCompensationMs { 0 };    // 0..100

    bool hasMidiOutput() const noexcept { return ! midiOutputIdentifier.empty(); }
    bool hasAudioInput() const noexcept { return audioInputFirstChannel >= 0; }

    bool operator==(const MidiInstrumentSource&) const = default;
};

} // namespace nolk::domain
