#pragma once

#include <cstdint>

namespace nolk::ui
{

// What a grid cell stands for. The grid tests ranges of these numbers, so the values are fixed.
enum class PadMode : std::int32_t
{
    pads = 0,   // one pad of the selected group
    notes = 1,  // the selected pad at a chromatic key offset
    chords = 2, // the chords source pad as one of 16 chords
    levels = 3, // the levels source pad at one of 16 velocities
    slices = 4, // one chop slice of the chop source pad
};

// Only desktop is tested for; the two touch values follow the same rules.
enum class PadInteractionPlatform : std::int32_t
{
    compactTouch = 0,
    touch = 1,
    desktop = 2,
};

struct PadInteractionInput
{
    PadInteractionPlatform platform { PadInteractionPlatform::desktop };
    bool virtualShiftActive { false }; // the on-screen shift latch of the pads page
    bool shiftDown { false };          // the pressing mouse event carried Shift
    bool copyModifierDown { false };   // a touch copy modifier; the grid always passes false
};

// Exactly one of armCopyDrag and audition is true for every input.
struct PadInteractionResult
{
    bool selectPad { true };
    bool armCopyDrag { false };
    bool audition { true };
};

// What a press on a PADS cell does: on desktop Shift arms a copy-drag instead of playing; on
// the touch platforms the shift latch or the copy modifier does.
PadInteractionResult resolvePadInteraction(const PadInteractionInput& input) noexcept;

} // namespace nolk::ui
