#pragma once

#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace nolk::domain
{

// Which channel a mapping moves. `currentPad` and `currentGroup` follow the pads view's
// selection; the send returns and the master exist once, so they need no id.
enum class MidiMappedTargetKind : std::uint8_t
{
    pad = 0,
    group = 1,
    currentPad = 2,
    currentGroup = 3,
    audioTrack = 4,
    sendA = 5,
    sendB = 6,
    master = 7,
};

// The parameter a MIDI control moves, in the automation parameter-id vocabulary. Only the id
// field of the target's own kind is meaningful.
struct MidiMappedParameter
{
    MidiMappedTargetKind targetKind { MidiMappedTargetKind::pad };
    PadTrackId padTrackId;
    GroupId groupId;
    std::uint64_t audioTrackId { 0 };
    std::string parameterId;
    std::string targetLabel;
    std::string parameterLabel;

    // All three texts set, and the id the kind needs set (pad text, group or track id).
    bool isValid() const noexcept;

    bool operator==(const MidiMappedParameter&) const = default;
};

// Whether two parameters name the same thing: kind, parameter id and the id the kind uses
// (the pad by its text only). Labels and unused ids never count.
bool midiMappedParametersEqual(const MidiMappedParameter& a, const MidiMappedParameter& b) noexcept;

} // namespace nolk::domain
