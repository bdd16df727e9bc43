#include "link/NolkTransferDecisionGate.h"

namespace nolk::link
{

void NolkTransferDecisionGate::accept()
{
    decide(1);
}

void NolkTransferDecisionGate::reject()
{
    decide(-1);
}

void NolkTransferDecisionGate::wake()
{
    decisionEvent.signal();
}

NolkTransferDecisionGate::Outcome NolkTransferDecisionGate::waitForDecision(int timeoutMs, const std::atomic<bool>& cancel)
{
    // A stop that came before the event was reset has set the flag already.
    if (cancel.load() || ! decisionEvent.wait(timeoutMs) || cancel.load())
        return Outcome::cancelled;

    return userDecision.load() >= 1 ? Outcome::accepted : Outcome::rejected;
}

void NolkTransferDecisionGate::reset()
{
    userDecision.store(0);
    decisionEvent.reset();
}

void NolkTransferDecisionGate::decide(int decision)
{
    userDecision.store(decision);
    decisionEvent.signal();
}

} // namespace nolk::link
