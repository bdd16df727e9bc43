#include "runtime/PadGlobalIndex.h"

#include "domain/PadTrackId.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::runtime
{

int globalPadIndexFor(const domain::PadTrackId& id)
{
    const int group = id.groupNumber();
    const int pad = id.padNumber();
    if (group < 1 || pad < 1 || group > sequencer::groupCount || pad > sequencer::padsPerGroup)
        return -1;

    return sequencer::globalPadIndexFromAddress(
        { static_cast<std::uint8_t>(group - 1), static_cast<std::uint8_t>(pad - 1) });
}

} // namespace nolk::runtime
