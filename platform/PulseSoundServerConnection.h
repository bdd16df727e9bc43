#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

struct pa_context;
struct pa_threaded_mainloop;

namespace nolk::platform
{

struct PulseClientLibrary;

// A client of the desktop sound server (PulseAudio, or PipeWire's PulseAudio service) with a
// thread of its own: the client library's threaded main loop, on which every callback of the
// connection and of its streams runs, holding the loop's lock. It reaches the server the
// library finds (PULSE_SERVER, else the client configuration's default server, else the user's
// own in the runtime folder) and never starts one. Connect and disconnect belong to one thread,
// never the loop's.
class PulseSoundServerConnection
{
public:
    struct ConnectResult
    {
        bool connected { false };
        bool timedOut { false };
        juce::String error; // the library's words for what failed; empty when connected
    };

    PulseSoundServerConnection() = default;
    ~PulseSoundServerConnection();

    PulseSoundServerConnection(const PulseSoundServerConnection&) = delete;
    PulseSoundServerConnection& operator=(const PulseSoundServerConnection&) = delete;

    // Starts the loop's thread and connects, waiting at most `timeout` for the server's answer.
    ConnectResult connect(const char* clientName, std::chrono::milliseconds timeout);
    // Ends the connection and joins the loop's thread: no callback runs after it returns.
    // Harmless when nothing is connected.
    void disconnect();

    pa_context* context() const noexcept { return contextHandle; }
    // The client library's functions; only while connected.
    const PulseClientLibrary& library() const noexcept { return *pulse; }

    // Holds the loop's lock, which every callback runs under; does nothing without a loop.
    class Lock
    {
    public:
        explicit Lock(PulseSoundServerConnection& connection);
        ~Lock();

        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        const PulseClientLibrary* pulse;
        pa_threaded_mainloop* loop;
    };

    // With the lock held: waits until `done` holds or the time is over; whether it holds. The
    // callbacks that change what `done` reads call `signal`.
    bool waitLocked(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // On the loop's thread: wakes `waitLocked` to look again.
    void signal() noexcept;
    // With the lock held: the library's words for the connection's last error.
    juce::String lastError() const;

private:
    static void contextStateChanged(pa_context* context, void* connection);

    const PulseClientLibrary* pulse { nullptr }; // opened by the first connect
    pa_threaded_mainloop* loop { nullptr };
    pa_context* contextHandle { nullptr };
};

} // namespace nolk::platform
