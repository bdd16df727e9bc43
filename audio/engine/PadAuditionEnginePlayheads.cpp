// Per-pad playheads as the facade reads them; the block pipeline and the command handlers
// publish them through PadPlayheadPublisher.

#include "audio/engine/PadAuditionEngine.h"

#include "audio/engine/GlobalPadIndex.h"

namespace nolk::audio
{

std::optional<PadPlayheadSnapshot> PadAuditionEngine::currentPlayhead(const domain::PadTrackId& padTrackId) const
{
    const int padIndex = globalPadIndexOf(padTrackId);
    if (padIndex < 0)
        return PadPlayheadSnapshot {};
    return padPlayheads.read(padIndex);
}

} // namespace nolk::audio
