/*
 * Forwards to the audio engine's numbering, keeping one index rule.
 */
#include "runtime/PadGlobalIndex.h"

#include "audio/engine/GlobalPadIndex.h"

namespace nolk::runtime
{

int globalPadIndexFor(const domain::PadTrackId& id)
{
    return audio::globalPadIndexOf(id);
}

} // namespace nolk::runtime
