/*
 * Answers HTTP requests from one epoll loop thread and a pool of workers. The loop accepts
 * sockets, feeds received bytes to each connection's reader, lets the routes judge the head, and
 * hands a complete request to a worker. The worker leaves its response in a locked list and
 * signals an eventfd; the loop then matches the response to its connection by serial and writes
 * it. Each connection moves through phases that decide which events it waits for and when it
 * expires. While the loop runs, connections are touched from its thread alone, so they need no
 * lock.
 */
#include "mcp/McpHttpServer.h"

#include "mcp/McpHttpRequestReader.h"
#include "mcp/McpHttpRoutes.h"
#include "mcp/McpJsonRpcMessages.h"
#include "platform/JoiningThreadPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace nolk::mcp
{
namespace
{
using Clock = std::chrono::steady_clock;

// Tags share the 64-bit epoll data field with connection serials, so both values stay reserved:
// serials start at 2.
constexpr std::uint64_t listenTag = 0;
constexpr std::uint64_t wakeTag = 1;

constexpr int workerCount = 8;
// Beyond this many connections, a new one takes the place of the one waiting longest.
constexpr std::size_t maximumConnections = 256;
// Waiting for a request's first byte; from it to the head's end; from there to the body's end;
// an answer the client does not take; the drain of unread input before a close.
constexpr auto idleLimit = std::chrono::seconds(30);
constexpr auto headLimit = std::chrono::seconds(5);
constexpr auto bodyLimit = std::chrono::seconds(30);
constexpr auto writeLimit = std::chrono::seconds(30);
constexpr auto lingerLimit = std::chrono::seconds(2);
// Caps what a lingering connection may still send; past 8 MiB it is closed without waiting for
// lingerLimit.
constexpr std::size_t lingerBytes = 8u * 1024u * 1024u;
constexpr McpHttpRequestReader::Limits requestLimits { 16 * 1024, maximumRequestBodyBytes, 100 };
constexpr std::size_t readChunkBytes = 64 * 1024;

// Returns a non-blocking listening socket on the loopback address, or -1 when any step fails, with
// nothing left open. The caller owns the descriptor.
int listenOn(int port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (descriptor < 0)
        return -1;

    // Address reuse allows a quick rebind after a stop; port reuse would let a second instance
    // bind a port this one holds and take half its connections.
    const int yes = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(descriptor, 128) != 0)
    {
        ::close(descriptor);
        return -1;
    }

    return descriptor;
}

std::string addressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}
} // namespace

// Holds the sockets, the loop thread and the workers. Methods that return bool for a connection
// use false to say that it has been destroyed, and the caller must then not touch its reference
// again.
class McpHttpServer::Impl
{
public:
    Impl(const ToolRegistry& registry, ServerOptions optionsToUse)
        : options(std::move(optionsToUse)), routes(registry, options)
    {
    }

    ~Impl() { stop(); }

    bool start()
    {
        if (running.load())
            return true;

        if (options.token.isEmpty())
            return false;

        // At least one port is tried, even for a count of zero or less. With port 8000 and three
        // attempts, 8000, 8001 and 8002 are tried in turn, and the first that binds ends the loop.
        const int attempts = std::max(options.portAttempts, 1);

        for (int port = options.port; port < options.port + attempts && listenDescriptor < 0; ++port)
        {
            listenDescriptor = listenOn(port);
            if (listenDescriptor >= 0)
                boundPort = port;
        }

        if (listenDescriptor < 0)
            return false;

        epollDescriptor = ::epoll_create1(EPOLL_CLOEXEC);
        wakeDescriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

        if (epollDescriptor < 0 || wakeDescriptor < 0 || ! watch(listenDescriptor, listenTag, EPOLLIN)
            || ! watch(wakeDescriptor, wakeTag, EPOLLIN))
        {
            closeDescriptors();
            return false;
        }

        // Everything the loop and the workers rely on is set before the thread starts, since the
        // first request may arrive at once: the port to compare the Host header with, the opened
        // caller and the cleared stop flag.
        routes.setListeningPort(boundPort);
        routes.messageThreadCaller().open();
        stopRequested.store(false);
        running.store(true);
        loopThread = std::thread([this] { runLoop(); });
        return true;
    }

    // Can be called without a successful start and more than once, as the destructor does after an
    // explicit stop: an unjoinable thread is skipped and descriptors at -1 are left alone.
    void stop()
    {
        // Running calls end promptly now: waiting ones give up, worker stages stop between their
        // blocks. The loop still runs meanwhile, so their answers go out.
        routes.messageThreadCaller().shutDown();
        workers.removeAllJobs(false, -1);

        stopRequested.store(true);
        // The loop may be asleep in epoll_wait for up to a second; the flag alone would not rouse
        // it.
        wake();
        const bool looped = loopThread.joinable();
        if (looped)
            loopThread.join();

        // A request the loop handed over meanwhile, and answers finished after its last turn.
        workers.removeAllJobs(false, -1);
        // With the loop joined, this thread may touch the connections. It has to happen before the
        // descriptors are closed, because writing answers still uses the epoll and wake
        // descriptors. What a socket does not take now is dropped with its connection.
        if (looped)
            takeFinishedAnswers();
        connections.clear();
        closeDescriptors();
        running.store(false);
    }

    // Declared before routes, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    ServerOptions options;
    McpHttpRoutes routes;
    std::atomic<bool> running { false };
    int boundPort = 0;

private:
    enum class Phase
    {
        idle,      // waiting for the first byte of a request
        head,      // reading a request's head
        body,      // reading its body
        answering, // a worker answers it
        writing,   // the answer goes out
        lingering, // closing: our side is shut, what the client still sends is read and dropped
    };

    struct Connection
    {
        Connection(int descriptorToUse, std::uint64_t serialToUse, std::string peerToUse)
            : descriptor(descriptorToUse), serial(serialToUse), peer(std::move(peerToUse)),
              reader(requestLimits)
        {
        }

        // The connection owns its socket, so erasing it from the map, or dropping it before it got
        // there, closes the descriptor.
        ~Connection() { ::close(descriptor); }

        int descriptor;
        // Identifies the connection in epoll events and finished answers. The system reuses
        // descriptor numbers, but a serial is not given out twice, so a late answer cannot reach a
        // newer client.
        std::uint64_t serial;
        std::string peer;
        McpHttpRequestReader reader;
        Phase phase = Phase::idle;
        Clock::time_point phaseBegan = Clock::now();
        // Fixed when a phase begins and not moved by traffic, so a client sending one byte at a
        // time gains no extra time.
        Clock::time_point deadline = Clock::now() + idleLimit;
        std::string output;
        // How much of output has been sent; both are reset together once everything is out.
        std::size_t written = 0;
        bool keepAlive = true;
        // Set when recv reports the end of the client's stream. Our answers can still go out after
        // that.
        bool inputEnded = false;
        std::size_t drained = 0;
        // Mirrors what epoll was last told. It must start equal to the events acceptAll registers,
        // or updateInterest would skip a needed change.
        std::uint32_t interest = EPOLLIN;
    };

    struct FinishedAnswer
    {
        std::uint64_t serial;
        McpHttpResponse response;
    };

    bool watch(int descriptor, std::uint64_t tag, std::uint32_t events)
    {
        epoll_event event {};
        event.events = events;
        event.data.u64 = tag;
        return ::epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, descriptor, &event) == 0;
    }

    // Adds one to the eventfd counter, which makes the loop's wait return. It may be called from
    // any thread, and several calls before the loop reads merge into a single wakeup.
    void wake()
    {
        if (wakeDescriptor >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wakeDescriptor, &one, sizeof one);
        }
    }

    void closeDescriptors()
    {
        for (int* descriptor : { &listenDescriptor, &epollDescriptor, &wakeDescriptor })
        {
            if (*descriptor >= 0)
                ::close(*descriptor);
            *descriptor = -1;
        }
    }

    void runLoop()
    {
        std::vector<epoll_event> events(64);

        while (! stopRequested.load())
        {
            // On an error such as an interrupted wait the count is -1, so the event loop below is
            // skipped while deadlines are still checked.
            const int count = ::epoll_wait(epollDescriptor, events.data(), static_cast<int>(events.size()),
                                           millisecondsUntilNextDeadline());

            for (int index = 0; index < count; ++index)
            {
                const auto tag = events[static_cast<std::size_t>(index)].data.u64;
                const auto happened = events[static_cast<std::size_t>(index)].events;

                // Connections are looked up again for each event, because an earlier event of the
                // same batch may have closed one, for instance by eviction; its serial is then
                // simply not found.
                if (tag == listenTag)
                    acceptAll();
                else if (tag == wakeTag)
                    takeFinishedAnswers();
                else if (auto found = connections.find(tag); found != connections.end())
                    serve(*found->second, happened);
            }

            closeExpired();
            resumeAcceptingWhenDue();
        }
    }

    // The time to the nearest deadline, at most a second. Answering connections are left out, as
    // they have no deadline of their own.
    int millisecondsUntilNextDeadline() const
    {
        auto next = Clock::now() + std::chrono::seconds(1);

        for (const auto& [serial, connection] : connections)
            if (connection->phase != Phase::answering)
                next = std::min(next, connection->deadline);

        if (acceptPausedUntil)
            next = std::min(next, *acceptPausedUntil);

        // The cast cuts off fractions, so one is added to avoid waking just too early and
        // spinning: 2.7 ms left becomes 2, then 3. A deadline 5 ms in the past gives -4, which is
        // clamped to 0.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000));
    }

    // Accepts until the queue is empty or accepting is paused; after an eviction the failed accept
    // is tried again.
    void acceptAll()
    {
        while (! acceptPausedUntil)
        {
            sockaddr_in address {};
            socklen_t length = sizeof address;
            const int descriptor = ::accept4(listenDescriptor, reinterpret_cast<sockaddr*>(&address), &length,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);

            if (descriptor < 0)
            {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;

                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;

                // Out of descriptors or memory: room is made, or the waiting connection stays
                // queued for a while rather than turning this loop into a busy one.
                if (! evictOne())
                    pauseAccepting();

                continue;
            }

            // At the limit, a new client gets in only if another can be evicted. When all are
            // being answered or written to, the new one is closed instead.
            if (connections.size() >= maximumConnections && ! evictOne())
            {
                ::close(descriptor);
                continue;
            }

            const int yes = 1;
            ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            const auto serial = nextSerial++;
            auto connection = std::make_unique<Connection>(descriptor, serial, addressText(address));

            // If epoll refuses the socket, the unique_ptr still owns the connection and closes it
            // at the end of this turn.
            if (watch(descriptor, serial, EPOLLIN))
                connections.emplace(serial, std::move(connection));
        }
    }

    // The listening socket stays readable while a connection is queued, so its interest is cleared
    // too; otherwise epoll_wait would return at once each time until the pause ends.
    void pauseAccepting()
    {
        acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
        setListenInterest(0);
    }

    void resumeAcceptingWhenDue()
    {
        if (acceptPausedUntil && Clock::now() >= *acceptPausedUntil)
        {
            acceptPausedUntil.reset();
            setListenInterest(EPOLLIN);
        }
    }

    void setListenInterest(std::uint32_t events)
    {
        epoll_event event {};
        event.events = events;
        event.data.u64 = listenTag;
        ::epoll_ctl(epollDescriptor, EPOLL_CTL_MOD, listenDescriptor, &event);
    }

    // Makes room by closing the connection that has waited longest without a request being
    // answered: an idle one, or one whose request is incomplete.
    bool evictOne()
    {
        Connection* oldest = nullptr;

        for (auto& [serial, connection] : connections)
        {
            const auto phase = connection->phase;
            // Connections in answering or writing are spared, since a request of theirs is being
            // worked on or its answer is going out.
            const bool evictable = phase == Phase::idle || phase == Phase::head || phase == Phase::body
                                   || phase == Phase::lingering;
            if (evictable && (oldest == nullptr || connection->phaseBegan < oldest->phaseBegan))
                oldest = connection.get();
        }

        if (oldest == nullptr)
            return false;

        close(*oldest);
        return true;
    }

    void serve(Connection& connection, std::uint32_t happened)
    {
        const auto serial = connection.serial;

        // A connection gone both ways is of no more use, also while its answer is being made.
        if ((happened & (EPOLLERR | EPOLLHUP)) != 0)
        {
            close(connection);
            return;
        }

        if ((happened & EPOLLIN) != 0 && ! readAvailable(connection))
            return;

        // Once the answer is fully written the connection is idle again, and a request already in
        // the reader's buffer must be picked up here: epoll reports bytes in the socket, not those
        // already read.
        if ((happened & EPOLLOUT) != 0 && connections.count(serial) != 0 && writeAvailable(connection))
            readPipelined(connection);
    }

    // One chunk at a time, each read before the next is taken, so no more is held than a
    // request may be; a request being answered leaves what follows it in the socket. False when
    // the connection was closed.
    bool readAvailable(Connection& connection)
    {
        char buffer[readChunkBytes];

        for (;;)
        {
            const auto received = ::recv(connection.descriptor, buffer, sizeof buffer, 0);

            if (received < 0)
            {
                if (errno == EINTR)
                    continue;

                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return true;

                close(connection);
                return false;
            }

            if (received == 0)
            {
                connection.inputEnded = true;

                if (connection.phase == Phase::lingering)
                {
                    close(connection);
                    return false;
                }

                // The client may close its sending side right after a full request, so the
                // buffered bytes are still read and answered before the connection ends.
                return readRequests(connection);
            }

            if (connection.phase == Phase::lingering)
            {
                connection.drained += static_cast<std::size_t>(received);

                if (connection.drained > lingerBytes)
                {
                    close(connection);
                    return false;
                }

                continue;
            }

            connection.reader.append(buffer, static_cast<std::size_t>(received));

            if (! readRequests(connection))
                return false;

            // A chunk that is not full means the socket was most likely drained, which saves a
            // recv. If more arrived meanwhile, epoll reports it again, being level-triggered. A
            // full 64 KiB chunk is followed by another read, unless the connection has left the
            // reading phases.
            const auto phase = connection.phase;
            if (static_cast<std::size_t>(received) < sizeof buffer
                || (phase != Phase::idle && phase != Phase::head && phase != Phase::body))
                return true;
        }
    }

    // Reads what the buffered bytes hold: a head to judge, a request to hand to a worker.
    // False when the connection was closed.
    bool readRequests(Connection& connection)
    {
        using Progress = McpHttpRequestReader::Progress;

        while (connection.phase == Phase::idle || connection.phase == Phase::head || connection.phase == Phase::body)
        {
            // The head's time runs from its first byte, and this is entered from idle alone, so
            // later bytes do not restart it.
            if (connection.phase == Phase::idle && connection.reader.requestBegun())
                enter(connection, Phase::head, headLimit);

            const auto progress = connection.reader.advance();

            if (progress == Progress::needMore)
                break;

            if (progress == Progress::failed)
            {
                McpHttpResponse refused;
                refused.status = connection.reader.failureStatus();
                // After a malformed or oversized request there is no dependable start for a next
                // one, so the connection is not kept.
                return respond(connection, refused, false);
            }

            if (progress == Progress::headComplete)
            {
                auto head = connection.reader.request();
                head.remoteAddress = connection.peer;

                if (auto early = routes.answerHead(head))
                {
                    // Answered from its head: with no body to skip, the connection goes on, and
                    // once the answer is out the loop reads a request pipelined behind it.
                    const bool keepAlive = ! connection.reader.bodyPending() && head.wantsKeepAlive();
                    if (keepAlive)
                        connection.reader.takeRequest();
                    if (! respond(connection, *early, keepAlive))
                        return false;
                    continue;
                }

                // The client holds its body back until it sees this line. It is only queued here;
                // flushAndWatch sends it when the loop breaks for lack of input. If the body
                // arrives first, the answer is appended behind it, keeping the order.
                if (connection.reader.expectsContinue() && connection.reader.bodyPending())
                    connection.output += "HTTP/1.1 100 Continue\r\n\r\n";

                enter(connection, Phase::body, bodyLimit);
                continue;
            }

            // Shared ownership keeps the job's lambda copyable and the request alive even if the
            // connection closes before the worker is done.
            auto request = std::make_shared<McpHttpRequest>(connection.reader.takeRequest());
            request->remoteAddress = connection.peer;
            connection.keepAlive = request->wantsKeepAlive();
            // The zero limit has no effect: deadlines are ignored while answering, and respond
            // sets a new one.
            enter(connection, Phase::answering, {});
            answerOnWorker(connection.serial, std::move(request));
        }

        // No more input can come, so an incomplete request will stay incomplete. A connection
        // awaiting its worker, or with output still to send, is kept.
        if (connection.inputEnded && connection.phase != Phase::answering && connection.output.empty())
        {
            close(connection);
            return false;
        }

        return flushAndWatch(connection);
    }

    // The job runs on a pool thread and carries the serial rather than a connection reference, as
    // the loop may destroy the connection meanwhile.
    void answerOnWorker(std::uint64_t serial, std::shared_ptr<McpHttpRequest> request)
    {
        workers.addJob([this, serial, request] {
            McpHttpResponse response;

            try
            {
                response = routes.answerAccepted(*request);
            }
            catch (...)
            {
                // An answer must be delivered in every case: an answering connection has no
                // deadline and would otherwise stay open until the client goes or the server
                // stops.
                response.status = 503;
                response.closeConnection = true;
            }

            {
                const std::lock_guard lock(finishedMutex);
                finished.push_back({ serial, std::move(response) });
            }
            // Signalled after the answer is in the list, so the loop finds it there when it wakes.
            wake();
        });
    }

    void takeFinishedAnswers()
    {
        std::uint64_t count = 0;
        // The counter is cleared before the list is taken. An answer added after the swap raises
        // it again and brings the loop back; in the opposite order, its signal could be cleared
        // with the answer left behind.
        [[maybe_unused]] const auto read = ::read(wakeDescriptor, &count, sizeof count);
        std::vector<FinishedAnswer> answers;
        {
            const std::lock_guard lock(finishedMutex);
            answers.swap(finished);
        }

        for (auto& answer : answers)
        {
            const auto found = connections.find(answer.serial);

            // The client may have gone while the worker was busy; its answer is then dropped.
            if (found == connections.end() || found->second->phase != Phase::answering)
                continue;

            auto& connection = *found->second;

            if (respond(connection, answer.response, connection.keepAlive && ! connection.inputEnded))
                readPipelined(connection);
        }
    }

    // Queues the answer and writes what the socket takes. False when the connection was closed.
    bool respond(Connection& connection, const McpHttpResponse& response, bool keepAlive)
    {
        keepAlive = keepAlive && ! response.closeConnection;
        // Appended rather than assigned, because an unsent interim line may still be in the buffer
        // and the written offset counts from its start.
        appendHttpResponse(connection.output, response, keepAlive);
        connection.keepAlive = keepAlive;
        enter(connection, Phase::writing, writeLimit);
        return writeAvailable(connection);
    }

    // False when the connection was closed.
    bool writeAvailable(Connection& connection)
    {
        while (connection.written < connection.output.size())
        {
            const auto sent = ::send(connection.descriptor, connection.output.data() + connection.written,
                                     connection.output.size() - connection.written, MSG_NOSIGNAL);

            if (sent > 0)
            {
                connection.written += static_cast<std::size_t>(sent);
                continue;
            }

            if (sent < 0 && errno == EINTR)
                continue;

            // The output left over makes updateInterest ask for EPOLLOUT, and serve comes back
            // here when the socket has room.
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return updateInterest(connection);

            close(connection);
            return false;
        }

        connection.output.clear();
        connection.written = 0;

        // Output sent outside the writing phase is the interim 100 line; the request is still
        // being read or answered, so its phase must stay.
        if (connection.phase != Phase::writing)
            return updateInterest(connection);

        if (! connection.keepAlive)
            return linger(connection);

        enter(connection, Phase::idle, idleLimit);
        return updateInterest(connection);
    }

    // After an answer went out: a request pipelined behind it may be here already.
    void readPipelined(Connection& connection)
    {
        if (connection.phase == Phase::idle)
            readRequests(connection);
    }

    bool flushAndWatch(Connection& connection)
    {
        if (! connection.output.empty())
            return writeAvailable(connection);

        return updateInterest(connection);
    }

    // The answer is out; the client may still be sending what was not read (a refused body).
    // Closing at once would reset the connection and could lose the answer on its way, so our
    // side is shut and the rest read and dropped, for a short while.
    bool linger(Connection& connection)
    {
        ::shutdown(connection.descriptor, SHUT_WR);
        enter(connection, Phase::lingering, lingerLimit);

        // The client's end was already seen, so there is nothing left to drain.
        if (connection.inputEnded)
        {
            close(connection);
            return false;
        }

        return updateInterest(connection);
    }

    // Input is not watched while answering or writing: unread pipelined bytes would make epoll
    // report the socket endlessly. The same holds after the client's end, which stays readable.
    // The result is true throughout, so callers can return it as their own.
    bool updateInterest(Connection& connection)
    {
        const auto phase = connection.phase;
        std::uint32_t wanted = 0;

        if (phase == Phase::idle || phase == Phase::head || phase == Phase::body || phase == Phase::lingering)
            wanted |= connection.inputEnded ? 0u : static_cast<std::uint32_t>(EPOLLIN);
        if (! connection.output.empty())
            wanted |= EPOLLOUT;

        if (wanted != connection.interest)
        {
            epoll_event event {};
            event.events = wanted;
            event.data.u64 = connection.serial;
            ::epoll_ctl(epollDescriptor, EPOLL_CTL_MOD, connection.descriptor, &event);
            connection.interest = wanted;
        }

        return true;
    }

    void enter(Connection& connection, Phase phase, Clock::duration limit)
    {
        connection.phase = phase;
        connection.phaseBegan = Clock::now();
        connection.deadline = connection.phaseBegan + limit;
    }

    void closeExpired()
    {
        const auto now = Clock::now();
        // Collected first, because close erases from the map being walked and would invalidate the
        // iterator.
        std::vector<Connection*> expired;

        for (auto& [serial, connection] : connections)
            if (connection->phase != Phase::answering && now >= connection->deadline)
                expired.push_back(connection.get());

        for (auto* connection : expired)
            close(*connection);
    }

    // Destroys the connection, so the reference passed in is dead on return. It leaves epoll
    // before the erase closes its descriptor.
    void close(Connection& connection)
    {
        ::epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, connection.descriptor, nullptr);
        connections.erase(connection.serial);
    }

    std::thread loopThread;
    std::atomic<bool> stopRequested { false };
    int listenDescriptor = -1;
    int epollDescriptor = -1;
    int wakeDescriptor = -1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    // Starts above listenTag and wakeTag, so no connection can be taken for either.
    std::uint64_t nextSerial = 2;
    // Holds a value exactly while accepting is paused.
    std::optional<Clock::time_point> acceptPausedUntil;
    // Guards finished, which the workers fill and the loop empties.
    std::mutex finishedMutex;
    std::vector<FinishedAnswer> finished;
    // Declared last so that it is destroyed first, while the list, mutex and routes its jobs use
    // still exist.
    platform::JoiningThreadPool workers { workerCount, "Nolk Studio MCP worker" };
};

McpHttpServer::McpHttpServer(const ToolRegistry& registry, ServerOptions options)
    : impl(std::make_unique<Impl>(registry, std::move(options)))
{
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it; Impl's destructor stops
// the server.
McpHttpServer::~McpHttpServer() = default;

bool McpHttpServer::start()
{
    return impl->start();
}

void McpHttpServer::stop()
{
    impl->stop();
}

bool McpHttpServer::isRunning() const noexcept
{
    return impl->running.load();
}

// Not reset by a stop, so it then still gives the last bound port.
int McpHttpServer::boundPort() const noexcept
{
    return impl->boundPort;
}

} // namespace nolk::mcp
