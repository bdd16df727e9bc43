/*
 * Checks a pad id's group and pad numbers, which count from 1, and turns them into the zero-based
 * address that the sequencer's index function takes.
 */
#include "audio/engine/GlobalPadIndex.h"

#include "sequencer/realtime/PadAddress.h"

namespace nolk::audio
{

int globalPadIndexOf(const domain::PadTrackId& padTrackId) noexcept
{
    const int group = padTrackId.groupNumber();
    const int pad = padTrackId.padNumber();
    if (group < 1 || pad < 1 || group > sequencer::groupCount || pad > sequencer::padsPerGroup)
        return -1;
    return sequencer::globalPadIndexFromAddress(
        { static_cast<std::uint8_t>(group - 1), static_cast<std::uint8_t>(pad - 1) });
}

} // namespace nolk::audio
