#include "runtime/SendReturnMixes.h"

#include "runtime/MixerChannelStateChecks.h"

namespace nolk::runtime
{

bool SendReturnMixes::set(int index, const domain::MixerChannelState& state)
{
    if (index != 0 && index != 1)
        return false;

    // The engine reads these levels directly; a value outside the channel ranges (or not a
    // number) would reach the output as it is.
    if (! state.isValid() || ! isFiniteMixerChannelState(state))
        return false;

    auto& stored = index == 0 ? sendA : sendB;
    if (stored == state)
        return false;

    stored = state;
    return true;
}

void SendReturnMixes::reset()
{
    sendA = {};
    sendA.levelDecibels = -3.0;
    sendB = sendA;
}

} // namespace nolk::runtime
