/*
 * Converts between a global pad index and a group and pad pair, with range checks ahead of the
 * arithmetic, so bad input gives -1, false or the default address.
 */
#include "sequencer/realtime/PadAddress.h"

namespace nolk::sequencer
{

bool isValidGroupIndex(int groupIndex) noexcept
{
    return groupIndex >= 0 && groupIndex < groupCount;
}

bool isValidGlobalPadIndex(int globalPadIndex) noexcept
{
    return globalPadIndex >= 0 && globalPadIndex < globalPadCount;
}

bool isValidPadAddress(PadAddress address) noexcept
{
    // Both fields are unsigned, so only the upper bounds need a test.
    return address.groupIndex < groupCount && address.padIndex < padsPerGroup;
}

int globalPadIndexFromAddress(PadAddress address) noexcept
{
    if (! isValidPadAddress(address))
        return -1;

    // Group 2, pad 5 gives 2 x 16 + 5 = 37; dividing 37 by 16 gives back 2, remainder 5.
    return address.groupIndex * padsPerGroup + address.padIndex;
}

PadAddress addressFromGlobalPadIndex(int globalPadIndex) noexcept
{
    if (! isValidGlobalPadIndex(globalPadIndex))
        return {};

    return { static_cast<std::uint8_t>(globalPadIndex / padsPerGroup),
             static_cast<std::uint8_t>(globalPadIndex % padsPerGroup) };
}

int groupIndexFromGlobalPadIndex(int globalPadIndex) noexcept
{
    return isValidGlobalPadIndex(globalPadIndex) ? globalPadIndex / padsPerGroup : -1;
}

bool globalPadIndexBelongsToGroup(int globalPadIndex, int groupIndex) noexcept
{
    // Without the range check, index -1 would pass as group 0, since -1 / 16 truncates to 0.
    return isValidGroupIndex(groupIndex) && isValidGlobalPadIndex(globalPadIndex)
        && globalPadIndex / padsPerGroup == groupIndex;
}

} // namespace nolk::sequencer
