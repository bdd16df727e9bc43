#include "audio/devices/JackServerConnection.h"

#include "audio/devices/JackLibraryThreads.h"
#include "platform/LibraryThreadCancellation.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace nolk::audio
{

// The worker all connections' jobs run on, in the order they were posted: a connection's close
// therefore always ends before the next one's open begins.
class JackConnectionJobs
{
public:
    // Never destroyed: at the process's exit its worker may still wait on it (or be stuck in a
    // server that does not answer), and destroying a condition a thread waits on never returns.
    static JackConnectionJobs& instance()
    {
        static auto* jobs = new JackConnectionJobs;
        return *jobs;
    }

    void post(std::function<void()> job)
    {
        const std::lock_guard<std::mutex> guard(lock);
        queue.push_back(std::move(job));
        if (!thread.joinable())
        {
            stopping = false;
            thread = std::thread([this] { run(); });
        }
        wake.notify_one();
    }

    // Runs what is queued, then ends the thread; one still busy after `limit` (waiting for a
    // server that does not answer) is left to itself.
    void finish(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> held(lock);
        if (!thread.joinable())
            return;
        stopping = true;
        wake.notify_one();
        const bool ended = idle.wait_for(held, limit, [this] { return queue.empty() && !running; });
        auto worker = std::move(thread);
        held.unlock();
        if (ended)
            worker.join();
        else
            worker.detach();
    }

private:
    JackConnectionJobs() = default;

    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;)
        {
            wake.wait(held, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
            {
                idle.notify_all();
                return;
            }
            auto job = std::move(queue.front());
            queue.pop_front();
            running = true;
            held.unlock();
            job();
            held.lock();
            running = false;
            if (queue.empty())
                idle.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> queue;
    std::thread thread;
    bool stopping = false;
    bool running = false;
};

namespace
{
// A connection that tried to open and could not, or the gap between two tries: a server that
// does not run is asked four times a second.
constexpr double openRetryMs = 250.0;
// A dead server's notice thread ends within milliseconds of the server's socket closing; one
// that has not after this long is stuck, and its client is left open rather than risk the
// library's lock (see JackLibraryThreads).
constexpr auto noticeThreadEndLimit = std::chrono::seconds(2);
// How long a detach waits for the calls into the stream to end before the worker goes on: a
// call lasts a block or a stop, and every one ends (the library's threads run them with
// cancellation held off), but one of a starved thread may take seconds.
constexpr auto streamCallWait = std::chrono::seconds(2);

std::atomic<int> readyConnections { 0 };
std::atomic<int> activationCount { 0 };
std::atomic<bool> quiet { false };

void printUnlessQuiet(const char* message)
{
    if (!quiet.load())
        std::fprintf(stderr, "%s\n", message);
}

// Our ports' connections by the ports' short names (worker only).
std::map<juce::String, juce::StringArray>& rememberedConnections()
{
    // Never destroyed, as the worker that uses it.
    static auto* connections = new std::map<juce::String, juce::StringArray>;
    return *connections;
}

// Where the process maps wake-up words of clients that have left (their files deleted).
std::vector<std::uintptr_t> deletedWakeUpWordsMapped()
{
    std::vector<std::uintptr_t> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::string deleted = " (deleted)";
    while (std::getline(maps, line))
        if (line.find("/jack_sem.") != std::string::npos && line.size() > deleted.size()
            && line.compare(line.size() - deleted.size(), deleted.size(), deleted) == 0)
            found.push_back(static_cast<std::uintptr_t>(std::strtoull(line.c_str(), nullptr, 16)));
    std::sort(found.begin(), found.end());
    return found;
}

// The message thread's view of the process's connections.
struct ConnectionRegistry
{
    std::shared_ptr<JackServerConnection> current;
    // Closing in the background; kept until closed, or for good when left open.
    std::vector<std::shared_ptr<JackServerConnection>> retired;
    double lastOpenMs = -openRetryMs;
    int users = 0;
    bool serverWentAway = false;
};

ConnectionRegistry& registry()
{
    // Never destroyed: a client left open at the process's exit still calls its connection.
    static auto* connections = new ConnectionRegistry;
    return *connections;
}

void retireCurrentConnection(ConnectionRegistry& connections)
{
    if (connections.current == nullptr)
        return;
    if (connections.current->state() == JackServerConnection::State::lost || !connections.current->isUsable())
        connections.serverWentAway = connections.current->state() != JackServerConnection::State::stalled;
    connections.current->post([](JackServerConnection& connection) { connection.closeClient(); });
    connections.retired.push_back(std::move(connections.current));
}

} // namespace

// --- The process's connection ------------------------------------------------------------------

std::shared_ptr<JackServerConnection> JackServerConnection::ready()
{
    auto& connections = registry();
    auto& retired = connections.retired;
    retired.erase(std::remove_if(retired.begin(), retired.end(), [](const auto& connection) { return connection->isClosed(); }),
                  retired.end());

    if (connections.current != nullptr)
    {
        switch (connections.current->state())
        {
            case State::ready:
                if (connections.current->isUsable())
                {
                    connections.serverWentAway = false;
                    return connections.current;
                }
                retireCurrentConnection(connections);
                break;
            case State::opening: return nullptr;
            case State::lost:
            case State::stalled: retireCurrentConnection(connections); break;
            case State::closed: connections.current.reset(); break;
        }
    }
    if (platform::jackClientLibrary() == nullptr || connections.users <= 0)
        return nullptr;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (now - connections.lastOpenMs < openRetryMs)
        return nullptr;
    connections.lastOpenMs = now;
    connections.current = std::make_shared<JackServerConnection>();
    connections.current->post([](JackServerConnection& connection) { connection.openClient(); });
    return nullptr;
}

std::shared_ptr<JackServerConnection> JackServerConnection::readyWithin(std::chrono::milliseconds limit)
{
    auto connection = ready();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto& opening = registry().current;
    while (connection == nullptr && opening != nullptr && opening->state() == State::opening
           && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        connection = ready();
    }
    return connection;
}

int JackServerConnection::readyCount() noexcept
{
    return readyConnections.load();
}

bool JackServerConnection::serverWentAway()
{
    return registry().serverWentAway;
}

int JackServerConnection::activations() noexcept
{
    return activationCount.load();
}

juce::String JackServerConnection::libraryProblem()
{
    if (platform::jackClientLibrary() != nullptr)
        return {};
    return "JACK client library unavailable: " + juce::String(platform::jackClientLibraryFailure());
}

void JackServerConnection::addUser()
{
    ++registry().users;
}

void JackServerConnection::removeUser()
{
    auto& connections = registry();
    if (--connections.users > 0)
        return;
    retireCurrentConnection(connections);
    JackConnectionJobs::instance().finish(noticeThreadEndLimit + std::chrono::seconds(1));
    // What could not close (a stuck notice thread) stays alive with its client.
    connections.retired.erase(std::remove_if(connections.retired.begin(), connections.retired.end(),
                                             [](const auto& connection) { return connection->isClosed(); }),
                              connections.retired.end());
    connections.lastOpenMs = -openRetryMs;
}

JackServerConnection::~JackServerConnection() = default;

bool JackServerConnection::noticeThreadEnded() const noexcept
{
    const int thread = noticeThread.load();
    return thread != JackLibraryThreads::none && JackLibraryThreads::hasEnded(thread);
}

bool JackServerConnection::serverAnswers() const noexcept
{
    const auto state = current.load();
    return handle.load() != nullptr && state != State::lost && state != State::opening && !noticeThreadEnded();
}

bool JackServerConnection::isUsable() const noexcept
{
    return current.load() == State::ready && handle.load() != nullptr && !noticeThreadEnded();
}

void JackServerConnection::post(std::function<void(JackServerConnection&)> job)
{
    JackConnectionJobs::instance().post([self = shared_from_this(), job = std::move(job)] { job(*self); });
}

// --- The worker's steps ------------------------------------------------------------------------

void JackServerConnection::openClient()
{
    static const bool errorsRouted = [] {
        jackLibrary().set_error_function(printUnlessQuiet);
        return true;
    }();
    (void) errorsRouted;

    // The library complains about a missing server on every try of a poll that expects it.
    quiet.store(true);
    jack_status_t status {};
    int thread = JackLibraryThreads::none;
    auto* opened = JackLibraryThreads::openClient(clientName, JackNoStartServer, &status, thread);
    quiet.store(false);
    if (opened == nullptr)
    {
        current.store(State::closed);
        return;
    }
    handle.store(opened);
    noticeThread.store(thread);
    const auto& library = jackLibrary();
    library.set_process_callback(opened, processCallback, this);
    library.set_xrun_callback(opened, xrunCallback, this);
    library.set_buffer_size_callback(opened, bufferSizeCallback, this);
    library.set_sample_rate_callback(opened, sampleRateCallback, this);
    // JACK's own library tells a server's death to the detailed notice alone when both are set;
    // PipeWire's (0.3.65, Debian 12's) only ever calls the plain one.
    library.on_info_shutdown(opened, shutdownCallback, this);
    library.on_shutdown(opened, plainShutdownCallback, this);
    rate.store(static_cast<double>(library.get_sample_rate(opened)));
    period.store(static_cast<int>(library.get_buffer_size(opened)));
    // Setting the callbacks calls them once: that is no change.
    formatChange.store(false);

    // A client that left while this one opened keeps its entry in the library's table (a client
    // still opening ignores its removal notice). A left client's word mapped now and still a
    // moment later is such an entry: the connection is replaced before any device starts on it.
    leftClientsWordStillMapped();
    if (!deletedWordsSeen.empty())
    {
        std::this_thread::sleep_for(wakeUpWordsRecheck);
        if (leftClientsWordStillMapped())
        {
            auto opening = State::opening;
            current.compare_exchange_strong(opening, State::stalled);
            return;
        }
    }

    auto expected = State::opening;
    if (current.compare_exchange_strong(expected, State::ready))
        readyConnections.fetch_add(1);
}

void JackServerConnection::closeClient()
{
    auto* closing = handle.load();
    if (closing == nullptr)
    {
        current.store(State::closed);
        return;
    }
    const int thread = noticeThread.load();
    const bool serverDied = current.load() == State::lost || noticeThreadEnded();
    if (serverDied && thread != JackLibraryThreads::none)
    {
        // While the notice thread runs our own code (the stream's stop, which waits for a long
        // block) it is not stuck: the limit counts from the end of that call.
        auto deadline = std::chrono::steady_clock::now() + noticeThreadEndLimit;
        while (!JackLibraryThreads::hasEnded(thread))
        {
            const auto now = std::chrono::steady_clock::now();
            if (noticesRunning.load() > 0)
                deadline = now + noticeThreadEndLimit;
            else if (now >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!JackLibraryThreads::hasEnded(thread))
        {
            // Left open by design: closing it could leave the library locked for good, and the
            // server it belonged to is gone anyway. This object stays, for its callbacks.
            current.store(State::closed);
            detach();
            return;
        }
    }
    if (serverDied)
        rememberedConnections().clear();
    else
        rememberPortConnections();
    if (active && !serverDied)
        jackLibrary().deactivate(closing);
    active = false;
    current.store(State::closed);
    detach();
    jackLibrary().client_close(closing);
    JackLibraryThreads::forget(thread);
    noticeThread.store(JackLibraryThreads::none);
    handle.store(nullptr);
}

void JackServerConnection::attach(std::shared_ptr<Stream> next)
{
    detach();
    attached = std::move(next);
    stream.store(attached.get());
}

// A call that began before the stream was taken away may still run in it: the stream is kept
// until a look finds no call running at all (every later call reads the new stream), by this
// detach or a later one, or else until the connection goes, which its client no longer calls.
void JackServerConnection::detach()
{
    stream.store(nullptr);
    if (attached != nullptr)
        detachedStreams.push_back(std::move(attached));
    const auto deadline = std::chrono::steady_clock::now() + streamCallWait;
    while (callsIntoStream.load() > 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    detachedStreams.clear();
}

bool JackServerConnection::activate()
{
    if (active)
        return true;
    if (!isUsable() || jackLibrary().activate(handle.load()) != 0)
        return false;
    active = true;
    activationCount.fetch_add(1);
    return true;
}

void JackServerConnection::deactivate()
{
    if (!active)
        return;
    if (isUsable())
        jackLibrary().deactivate(handle.load());
    active = false;
}

bool JackServerConnection::waitForFirstBlock(std::int64_t blocksBefore)
{
    const int periodsMs = period.load() > 0 && rate.load() > 0.0
                              ? static_cast<int>(16.0 * period.load() * 1000.0 / rate.load())
                              : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(firstBlockLimitMs, periodsMs));
    while (blockCount.load() == blocksBefore)
    {
        if (!isUsable())
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            markStalled();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void JackServerConnection::checkWakeUpWords()
{
    if (!isUsable())
        return;
    if (leftClientsWordStillMapped())
        markStalled();
}

bool JackServerConnection::leftClientsWordStillMapped()
{
    const auto deleted = deletedWakeUpWordsMapped();
    std::vector<std::uintptr_t> stillMapped;
    std::set_intersection(deleted.begin(), deleted.end(), deletedWordsSeen.begin(), deletedWordsSeen.end(),
                          std::back_inserter(stillMapped));
    deletedWordsSeen = deleted;
    return !stillMapped.empty();
}

void JackServerConnection::rememberPortConnections()
{
    auto* own = handle.load();
    if (own == nullptr || !serverAnswers())
        return;
    const auto& library = jackLibrary();
    auto& remembered = rememberedConnections();
    remembered.clear();
    const auto ourPorts = "^" + juce::String(juce::CharPointer_UTF8(library.get_client_name(own))) + ":";
    const char** ports = library.get_ports(own, ourPorts.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, 0);
    if (ports == nullptr)
        return;
    for (auto** name = ports; *name != nullptr; ++name)
    {
        auto* port = library.port_by_name(own, *name);
        if (port == nullptr)
            continue;
        juce::StringArray others;
        if (const char** connected = library.port_get_connections(port))
        {
            for (auto** other = connected; *other != nullptr; ++other)
                others.add(juce::String(juce::CharPointer_UTF8(*other)));
            library.free(connected);
        }
        remembered[juce::String(juce::CharPointer_UTF8(library.port_short_name(port)))] = others;
    }
    library.free(ports);
}

void JackServerConnection::restorePortConnections(jack_port_t* port)
{
    auto* own = handle.load();
    if (own == nullptr || port == nullptr || !isUsable())
        return;
    const auto& library = jackLibrary();
    const auto found = rememberedConnections().find(juce::String(juce::CharPointer_UTF8(library.port_short_name(port))));
    if (found == rememberedConnections().end())
        return;
    const bool output = (library.port_flags(port) & JackPortIsOutput) != 0;
    for (const auto& other : found->second)
    {
        const char* ours = library.port_name(port);
        if (output)
            library.connect(own, ours, other.toRawUTF8());
        else
            library.connect(own, other.toRawUTF8(), ours);
    }
}

void JackServerConnection::markStalled() noexcept
{
    auto expected = State::ready;
    current.compare_exchange_strong(expected, State::stalled);
}

// --- The library's threads ---------------------------------------------------------------------

template <typename Call>
void JackServerConnection::intoStream(Call&& call) noexcept
{
    callsIntoStream.fetch_add(1);
    if (auto* into = stream.load())
        call(*into);
    callsIntoStream.fetch_sub(1);
}

int JackServerConnection::processCallback(jack_nframes_t frames, void* self)
{
    auto* connection = static_cast<JackServerConnection*>(self);
    platform::withThreadCancellationHeldOff([&] {
        connection->intoStream([frames](Stream& into) { into.process(frames); });
        connection->blockCount.fetch_add(1);
    });
    return 0;
}

int JackServerConnection::bufferSizeCallback(jack_nframes_t frames, void* self)
{
    auto* connection = static_cast<JackServerConnection*>(self);
    // Sent while no block runs; the blocks after it come at the new size.
    platform::withThreadCancellationHeldOff([&] {
        if (connection->period.exchange(static_cast<int>(frames)) != static_cast<int>(frames))
            connection->formatChange.store(true);
    });
    return 0;
}

int JackServerConnection::sampleRateCallback(jack_nframes_t newRate, void* self)
{
    auto* connection = static_cast<JackServerConnection*>(self);
    platform::withThreadCancellationHeldOff([&] {
        if (connection->rate.exchange(static_cast<double>(newRate)) != static_cast<double>(newRate))
            connection->formatChange.store(true);
    });
    return 0;
}

int JackServerConnection::xrunCallback(void* self)
{
    static_cast<JackServerConnection*>(self)->xrunCount.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackServerConnection::plainShutdownCallback(void* self)
{
    shutdownCallback(JackServerError, nullptr, self);
}

void JackServerConnection::shutdownCallback(jack_status_t, const char*, void* self)
{
    auto* connection = static_cast<JackServerConnection*>(self);
    platform::withThreadCancellationHeldOff([connection] {
        connection->noticesRunning.fetch_add(1);
        for (auto seen = connection->current.load();
             seen == State::opening || seen == State::ready || seen == State::stalled;)
            if (connection->current.compare_exchange_weak(seen, State::lost))
                break;
        connection->intoStream([](Stream& into) { into.serverLost(); });
        connection->noticesRunning.fetch_sub(1);
    });
}

} // namespace nolk::audio
