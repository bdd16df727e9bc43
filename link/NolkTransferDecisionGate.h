#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace nolk::link
{

// The user's IMPORT or REJECT, handed from the panel to the server thread that waits for it.
class NolkTransferDecisionGate
{
public:
    enum class Outcome
    {
        accepted,
        rejected,
        // No answer in time, or the session was stopped.
        cancelled
    };

    // Any thread. Counts only for an offer already shown to the user.
    void accept();
    void reject();
    // Ends a wait at once; the waiter then reads the cancel flag it was given.
    void wake();

    // Forgets any answer not yet taken. Called when a session starts and before each offer
    // is shown, so that a late click on an earlier offer never decides the next one.
    void reset();

    // Server thread.
    Outcome waitForDecision(int timeoutMs, const std::atomic<bool>& cancel);

private:
    void decide(int decision);

    // 1 accepted, -1 rejected, 0 none.
    std::atomic<int> userDecision { 0 };
    juce::WaitableEvent decisionEvent { false };
};

} // namespace nolk::link
