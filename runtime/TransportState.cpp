/*
 * Switches recording on or off while playback keeps its state; armed or unknown values fall back
 * to stopped.
 */
#include "runtime/TransportState.h"

namespace nolk::runtime
{

void TransportState::toggleRecordArm() noexcept
{
    switch (value)
    {
        case stopped: value = recordArmed; break;
        case playing: value = recording; break;
        case recording: value = playing; break;
        default: value = stopped; break;
    }
}

} // namespace nolk::runtime
