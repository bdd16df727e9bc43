// The two send returns' mix, which lives only in the session, and the master mix.
#include "runtime/ProjectSession.h"

#include "runtime/MixerChannelStateChecks.h"

namespace nolk::runtime
{

const domain::MixerChannelState& ProjectSession::sendMixState(int index) const noexcept
{
    return sendReturnMixes.state(index);
}

bool ProjectSession::setSendMixState(int index, domain::MixerChannelState state)
{
    if (! sendReturnMixes.set(index, state))
        return false;

    markChanged();
    notifyMixerParametersChanged();
    return true;
}

bool ProjectSession::setMasterMixState(domain::MixerChannelState state)
{
    if (! isFiniteMixerChannelState(state) || ! project.setMasterMixState(state))
        return false;

    // Told also when unchanged: the mixer's master strip echoes what it set.
    markChanged();
    notifyMixerParametersChanged();
    return true;
}

} // namespace nolk::runtime
