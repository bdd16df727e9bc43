#include "audio/engine/PadAuditionVoice.h"

namespace nolk::audio
{

void PadAuditionVoice::beginForceKill() noexcept
{
    if (active)
        forceKilling = true;
}

} // namespace nolk::audio
