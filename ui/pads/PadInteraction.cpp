/*
 * Decides from the platform and shift state whether a press plays a pad or arms a copy-drag,
 * selecting it either way.
 */
#include "ui/pads/PadInteraction.h"

namespace nolk::ui
{

PadInteractionResult resolvePadInteraction(const PadInteractionInput& input) noexcept
{
    const auto copy = input.platform == PadInteractionPlatform::desktop
                          ? input.shiftDown
                          : (input.virtualShiftActive || input.copyModifierDown);
    return { true, copy, ! copy };
}

} // namespace nolk::ui
