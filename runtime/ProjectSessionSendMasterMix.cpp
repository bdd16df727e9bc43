// The two send returns' mix, which lives only in the session, and the master mix.
#include "runtime/ProjectSession.h"

#include <cmath>

namespace nolk::runtime
{
namespace
{
bool allFinite(const domain::MixerChannelState& state)
{
    return std::isfinite(state.levelDecibels) && std::isfinite(state.pan) && std::isfinite(state.sendALevel)
        && std::isfinite(state.sendBLevel);
}
} // namespace

const domain::MixerChannelState& ProjectSession::sendMixState(int index) const noexcept
{
    return index == 1 ? sendBReturnMix : sendAReturnMix;
}

bool ProjectSession::setSendMixState(int index, domain::MixerChannelState state)
{
    if (index != 0 && index != 1)
        return false;

    // The engine reads these levels directly; a value outside the channel ranges (or not a
    // number) would reach the output as it is.
    if (! state.isValid() || ! allFinite(state))
        return false;

    auto& stored = index == 0 ? sendAReturnMix : sendBReturnMix;
    if (stored == state)
        return false;

    stored = state;
    markChanged();
    notifyMixerParametersChanged();
    return true;
}

bool ProjectSession::setMasterMixState(domain::MixerChannelState state)
{
    if (! allFinite(state) || ! project.setMasterMixState(state))
        return false;

    // Told also when unchanged: the mixer's master strip echoes what it set.
    markChanged();
    notifyMixerParametersChanged();
    return true;
}

} // namespace nolk::runtime
