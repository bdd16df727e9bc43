/*
 * Runs a PulseAudio context on the client library's own threaded loop and lets another thread wait
 * for its answers. Connecting creates the loop and context, starts the thread, then sleeps under
 * the loop's lock until a state callback or a timer signals it. Disconnecting takes these apart in
 * reverse, and also cleans up after a failed connect. Once the thread runs, the context is touched
 * only with the lock held.
 */
#include "platform/PulseSoundServerConnection.h"

#include "platform/PulseClientLibrary.h"

#include <utility>

namespace nolk::platform
{

namespace
{
// Settled means ready or failed; the steps between, such as authorizing, still count as good and
// keep the wait going.
bool contextHasSettled(const PulseClientLibrary& pulse, pa_context* context)
{
    const auto state = pulse.context_get_state(context);
    return state == PA_CONTEXT_READY || ! PA_CONTEXT_IS_GOOD(state);
}

// Runs on the loop's thread under its lock, so the flag is set before the waiter can wake and read
// it.
void wakeAfterTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* timeUpAndLoop)
{
    auto* const target = static_cast<std::pair<bool*, pa_threaded_mainloop*>*>(timeUpAndLoop);
    *target->first = true;
    pulseClientLibrary()->threaded_mainloop_signal(target->second, 0); // opened: a timer runs
}
} // namespace

PulseSoundServerConnection::~PulseSoundServerConnection()
{
    disconnect();
}

PulseSoundServerConnection::ConnectResult PulseSoundServerConnection::connect(const char* clientName,
                                                                              std::chrono::milliseconds timeout)
{
    disconnect();
    pulse = pulseClientLibrary();
    if (pulse == nullptr)
        return { false, false, "The sound server's client library (libpulse) is not installed." };
    loop = pulse->threaded_mainloop_new();
    if (loop == nullptr)
        return { false, false, "The sound server's client could not start." };
    contextHandle = pulse->context_new(pulse->threaded_mainloop_get_api(loop), clientName);
    if (contextHandle == nullptr || pulse->threaded_mainloop_start(loop) < 0)
    {
        disconnect();
        return { false, false, "The sound server's client could not start." };
    }

    ConnectResult result;
    {
        const Lock hold(*this);
        pulse->context_set_state_callback(contextHandle, &PulseSoundServerConnection::contextStateChanged, this);
        // Never start a server of our own: only one the user runs counts.
        if (pulse->context_connect(contextHandle, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            result.error = lastError();
        else if (! waitLocked([this] { return contextHasSettled(*pulse, contextHandle); }, timeout))
            result.timedOut = true;
        else if (pulse->context_get_state(contextHandle) != PA_CONTEXT_READY)
            result.error = lastError();
        else
            result.connected = true;
    }
    // Done after the lock's scope has closed, since stopping the loop joins its thread, which
    // needs that lock to finish.
    if (! result.connected)
        disconnect();
    return result;
}

void PulseSoundServerConnection::disconnect()
{
    if (loop == nullptr)
        return;
    if (contextHandle != nullptr)
    {
        const Lock hold(*this);
        // Cleared first, because disconnecting changes the state and would call back into this
        // object.
        pulse->context_set_state_callback(contextHandle, nullptr, nullptr);
        pulse->context_disconnect(contextHandle);
        pulse->context_unref(contextHandle);
        contextHandle = nullptr;
    }
    pulse->threaded_mainloop_stop(loop); // joins the thread
    pulse->threaded_mainloop_free(loop);
    loop = nullptr;
}

PulseSoundServerConnection::Lock::Lock(PulseSoundServerConnection& connection)
    : pulse(connection.pulse), loop(connection.loop)
{
    if (loop != nullptr)
        pulse->threaded_mainloop_lock(loop);
}

PulseSoundServerConnection::Lock::~Lock()
{
    if (loop != nullptr)
        pulse->threaded_mainloop_unlock(loop);
}

bool PulseSoundServerConnection::waitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // An answer that is already there needs no timer.
    if (done() || loop == nullptr || contextHandle == nullptr)
        return done();
    bool timeUp = false; // written by the timer and read here, both under the loop's lock
    // The timer points at these locals, so it must be freed before this method returns.
    std::pair<bool*, pa_threaded_mainloop*> timeUpAndLoop { &timeUp, loop };
    // A timeout of 5000 ms becomes 5,000,000, added to the library's clock below as an absolute
    // deadline.
    const auto microseconds = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    auto* const timer =
        pulse->context_rttime_new(contextHandle, pulse->rtclock_now() + microseconds, &wakeAfterTimeout, &timeUpAndLoop);
    if (timer == nullptr)
        return false;
    // Waiting releases the lock while asleep, letting callbacks run. Any signal wakes it, so both
    // conditions are checked again.
    while (! done() && ! timeUp)
        pulse->threaded_mainloop_wait(loop);
    auto* const api = pulse->threaded_mainloop_get_api(loop);
    api->time_free(timer);
    // Asked once more, so an answer that came together with the timeout still counts.
    return done();
}

void PulseSoundServerConnection::signal() noexcept
{
    // The 0 means the signalling thread does not wait for the woken one to accept.
    if (loop != nullptr)
        pulse->threaded_mainloop_signal(loop, 0);
}

juce::String PulseSoundServerConnection::lastError() const
{
    if (contextHandle == nullptr)
        return "Not connected.";
    return juce::String::fromUTF8(pulse->strerror(pulse->context_errno(contextHandle)));
}

void PulseSoundServerConnection::contextStateChanged(pa_context*, void* connection)
{
    static_cast<PulseSoundServerConnection*>(connection)->signal();
}

} // namespace nolk::platform
