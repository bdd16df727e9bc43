#pragma once

#include "platform/JackClientLibrary.h"

#include <jack/jack.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{

// The client library's functions, for code that holds a connection's client.
inline const platform::JackClientLibrary& jackLibrary() noexcept
{
    return *platform::jackClientLibrary();
}

// The process's one client of a JACK server, "Nolk Studio". The client library keeps one table of
// every client's wake-up word per process, by client number: a client opened beside another of
// the process may find its number's entry still mapping the word of a client that has left (whose
// removal notice the other one had not handled yet), wait on it for ever and never be called; and
// after a server died, the next client the library opens frees every one still open behind its
// owner's back. So the process holds one client at a time: the device type lists the server's
// clients through it and the device plays through it. A new one opens only once the last one is
// closed, and so with the library's tables fresh.
//
// Every call that waits for the server (the open, port registrations, activation, connections,
// deactivation, the close) runs in order on one worker thread of the process; the message thread
// only reads what the server keeps in shared memory (ports, rate, period) and never waits for it.
// A dead server's client is closed once the library's notice thread of it has ended (see
// JackLibraryThreads), and a connection lives as long as its client can call it.
class JackServerConnection : public std::enable_shared_from_this<JackServerConnection>
{
public:
    static constexpr const char* clientName = "Nolk Studio";
    // How long an activated client may go without its first block before its connection counts
    // as stalled (a few periods, and more on a loaded machine).
    static constexpr int firstBlockLimitMs = 500;
    // How long a left client's removal notice may take to arrive before its word still mapped in
    // the library's table counts as never cleared.
    static constexpr auto wakeUpWordsRecheck = std::chrono::milliseconds(250);

    // What plays through the connection: its blocks and its server's notices.
    class Stream
    {
    public:
        virtual ~Stream() = default;
        // The server's process thread.
        virtual void process(jack_nframes_t frames) noexcept = 0;
        // The notice thread: the server died.
        virtual void serverLost() noexcept = 0;
    };

    enum class State
    {
        opening,
        ready,
        // The server died.
        lost,
        // The client cannot be trusted to be called or to wake the clients after it: its
        // activation failed, it was activated and never called, or the library's table maps a
        // left client's wake-up word.
        stalled,
        closed
    };

    // --- The process's connection (message thread) --------------------------------------------

    // The connection while it is open on a running server; none otherwise. Asking starts an open
    // in the background when none is open or opening (at most four times a second), so a later
    // ask finds it; a lost or stalled one is closed first.
    static std::shared_ptr<JackServerConnection> ready();
    // The same, but while an open is under way, waiting up to `limit` for its outcome: for the
    // process's first look, when a running server answers within milliseconds.
    static std::shared_ptr<JackServerConnection> readyWithin(std::chrono::milliseconds limit);
    // How many connections became ready since the process started: a new number is a server
    // come (back), or a client that was never called replaced.
    static int readyCount() noexcept;
    // Whether the last connection that was ready ended with its server's death, and none is
    // ready since.
    static bool serverWentAway();
    // How many times a client of the process was activated.
    static int activations() noexcept;
    // Why no connection opens when the client library cannot be used; empty when it can.
    static juce::String libraryProblem();
    // The users of connections (the device types) keep the worker; when the last one goes, what
    // is open is closed, waiting a moment at most.
    static void addUser();
    static void removeUser();

    JackServerConnection() = default;
    ~JackServerConnection();
    JackServerConnection(const JackServerConnection&) = delete;
    JackServerConnection& operator=(const JackServerConnection&) = delete;

    // --- Any thread --------------------------------------------------------------------------
    State state() const noexcept { return current.load(); }
    bool isUsable() const noexcept;
    // What the server runs at; 0 until open.
    double sampleRate() const noexcept { return rate.load(); }
    int bufferSize() const noexcept { return period.load(); }
    int xruns() const noexcept { return xrunCount.load(std::memory_order_relaxed); }
    // Blocks the client has been given.
    std::int64_t blocks() const noexcept { return blockCount.load(); }
    // Whether the period or rate changed since the last ask (message thread asks).
    bool takeFormatChange() noexcept { return formatChange.exchange(false); }

    // The client, for reads of what the server keeps in shared memory (message thread) and for
    // the jobs; none while opening and once closed.
    jack_client_t* client() const noexcept { return handle.load(); }
    // Whether the client is gone for good (closed, or never opened); one left open stays.
    bool isClosed() const noexcept { return current.load() == State::closed && handle.load() == nullptr; }

    // Runs `job` on the worker, after every job posted before; it keeps the connection alive.
    void post(std::function<void(JackServerConnection&)> job);

    // --- On the worker (inside a job) ----------------------------------------------------------
    // The stream that gets the blocks and notices. A detached stream is freed only once no call
    // runs in it; the worker waits a moment for that, and past it goes on, keeping the stream.
    void attach(std::shared_ptr<Stream> stream);
    void detach();
    bool activate();
    void deactivate();
    bool isActive() const noexcept { return active; }
    // After an activation: whether a block came within the limit; the connection is marked
    // stalled when none did.
    bool waitForFirstBlock(std::int64_t blocksBefore);
    // The first and the last step of the connection's life.
    void openClient();
    void closeClient();
    // A client that gets no block: the next ask for the connection replaces it.
    void markStalled() noexcept;
    // The library's table keeps an entry for every client of the server; the entry of a client
    // that left is cleared by its removal notice, which a client still opening ignores. A left
    // client's wake-up word still mapped at two looks a second apart is such an entry: whoever
    // takes that client's number next is never woken by this process, so the connection is
    // replaced (and the library starts from fresh tables).
    void checkWakeUpWords();
    // Our ports' connections as the last live client had them, made again by the next client's
    // same ports: a replaced client, or one deactivated by a reopen, keeps its place in the
    // user's patch. Forgotten with a server that died.
    void rememberPortConnections();
    void restorePortConnections(jack_port_t* port);

private:
    static int processCallback(jack_nframes_t frames, void* self);
    static int bufferSizeCallback(jack_nframes_t frames, void* self);
    static int sampleRateCallback(jack_nframes_t rate, void* self);
    static int xrunCallback(void* self);
    static void shutdownCallback(jack_status_t code, const char* reason, void* self);
    static void plainShutdownCallback(void* self);
    // Counts a call into the stream for its lifetime, so that a detach can wait for it.
    template <typename Call>
    void intoStream(Call&& call) noexcept;

    // Whether a left client's deleted wake-up word mapped now was mapped at the last look too.
    bool leftClientsWordStillMapped();
    // The library's notice thread ended: it does only when the server's socket closed.
    bool noticeThreadEnded() const noexcept;
    // An open client whose server still runs (maybe one no longer usable: stalled, or closing).
    bool serverAnswers() const noexcept;

    std::atomic<State> current { State::opening };
    std::atomic<jack_client_t*> handle { nullptr };
    // The library's thread for the client's notices (JackLibraryThreads).
    std::atomic<int> noticeThread { -1 };
    bool active = false;
    std::atomic<double> rate { 0.0 };
    std::atomic<int> period { 0 };
    std::atomic<int> xrunCount { 0 };
    std::atomic<std::int64_t> blockCount { 0 };
    std::atomic<bool> formatChange { false };

    // The deleted wake-up words mapped at the last look (worker).
    std::vector<std::uintptr_t> deletedWordsSeen;

    std::shared_ptr<Stream> attached;
    // Detached while a call may still have run in them (worker).
    std::vector<std::shared_ptr<Stream>> detachedStreams;
    std::atomic<Stream*> stream { nullptr };
    std::atomic<int> callsIntoStream { 0 };
    // Shutdown notices running our code on the library's notice thread.
    std::atomic<int> noticesRunning { 0 };
};

} // namespace nolk::audio
