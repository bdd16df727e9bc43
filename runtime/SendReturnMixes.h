#pragma once

#include "domain/MixerChannelState.h"

namespace nolk::runtime
{

// The mix of the two send returns (A is 0, B is 1), which lives only in the session, not in
// the project: each starts at -3 dB.
class SendReturnMixes
{
public:
    SendReturnMixes() { reset(); }

    // Index 1 is send B; any other index reads send A.
    const domain::MixerChannelState& state(int index) const noexcept { return index == 1 ? sendB : sendA; }
    // Refuses an index other than 0 or 1, a state outside the channel ranges and an unchanged
    // one; true when stored.
    bool set(int index, const domain::MixerChannelState& state);
    void reset();

private:
    domain::MixerChannelState sendA;
    domain::MixerChannelState sendB;
};

} // namespace nolk::runtime
