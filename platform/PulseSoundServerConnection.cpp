#include "platform/PulseSoundServerConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>

#include <utility>

namespace nolk::platform
{

namespace
{
bool contextHasSettled(pa_context* context)
{
    const auto state = pa_context_get_state(context);
    return state == PA_CONTEXT_READY || ! PA_CONTEXT_IS_GOOD(state);
}

void wakeAfterTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* timeUpAndLoop)
{
    auto* const target = static_cast<std::pair<bool*, pa_threaded_mainloop*>*>(timeUpAndLoop);
    *target->first = true;
    pa_threaded_mainloop_signal(target->second, 0);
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
    loop = pa_threaded_mainloop_new();
    if (loop == nullptr)
        return { false, false, "The sound server's client could not start." };
    contextHandle = pa_context_new(pa_threaded_mainloop_get_api(loop), clientName);
    if (contextHandle == nullptr || pa_threaded_mainloop_start(loop) < 0)
    {
        disconnect();
        return { false, false, "The sound server's client could not start." };
    }

    ConnectResult result;
    {
        const Lock hold(*this);
        pa_context_set_state_callback(contextHandle, &PulseSoundServerConnection::contextStateChanged, this);
        // Never start a server of our own: only one the user runs counts.
        if (pa_context_connect(contextHandle, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            result.error = lastError();
        else if (! waitLocked([this] { return contextHasSettled(contextHandle); }, timeout))
            result.timedOut = true;
        else if (pa_context_get_state(contextHandle) != PA_CONTEXT_READY)
            result.error = lastError();
        else
            result.connected = true;
    }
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
        pa_context_set_state_callback(contextHandle, nullptr, nullptr);
        pa_context_disconnect(contextHandle);
        pa_context_unref(contextHandle);
        contextHandle = nullptr;
    }
    pa_threaded_mainloop_stop(loop); // joins the thread
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

PulseSoundServerConnection::Lock::Lock(PulseSoundServerConnection& connection) : loop(connection.loop)
{
    if (loop != nullptr)
        pa_threaded_mainloop_lock(loop);
}

PulseSoundServerConnection::Lock::~Lock()
{
    if (loop != nullptr)
        pa_threaded_mainloop_unlock(loop);
}

bool PulseSoundServerConnection::waitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (done() || loop == nullptr || contextHandle == nullptr)
        return done();
    bool timeUp = false; // written by the timer and read here, both under the loop's lock
    std::pair<bool*, pa_threaded_mainloop*> timeUpAndLoop { &timeUp, loop };
    const auto microseconds = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    auto* const timer =
        pa_context_rttime_new(contextHandle, pa_rtclock_now() + microseconds, &wakeAfterTimeout, &timeUpAndLoop);
    if (timer == nullptr)
        return false;
    while (! done() && ! timeUp)
        pa_threaded_mainloop_wait(loop);
    auto* const api = pa_threaded_mainloop_get_api(loop);
    api->time_free(timer);
    return done();
}

void PulseSoundServerConnection::signal() noexcept
{
    if (loop != nullptr)
        pa_threaded_mainloop_signal(loop, 0);
}

juce::String PulseSoundServerConnection::lastError() const
{
    if (contextHandle == nullptr)
        return "Not connected.";
    return juce::String::fromUTF8(pa_strerror(pa_context_errno(contextHandle)));
}

void PulseSoundServerConnection::contextStateChanged(pa_context*, void* connection)
{
    static_cast<PulseSoundServerConnection*>(connection)->signal();
}

} // namespace nolk::platform
