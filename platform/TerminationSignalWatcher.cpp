/*
 * Carries a signal from the handler to the message loop through a pipe: the handler writes to the
 * descriptor held in a file-wide atomic, and the loop's callback empties the read end and runs the
 * stored function. The pipe is published and registered before the handlers go in, and they come
 * out before it closes.
 */
#include "platform/TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace nolk::platform
{
namespace
{
std::atomic<int> signalPipeWriteEnd{-1};

extern "C" void writeTerminationByte(int)
{
    const int fd = signalPipeWriteEnd.load();
    if (fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
}
} // namespace

class TerminationSignalWatcher::Impl
{
public:
    explicit Impl(std::function<void()> callback) : onTermination(std::move(callback))
    {
        // Non-blocking ends keep the handler from stalling on a full pipe and let the drain loop
        // stop once the pipe is empty.
        if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        signalPipeWriteEnd.store(pipeEnds[1]);
        juce::LinuxEventLoop::registerFdCallback(pipeEnds[0], [this](int fd) { drainAndNotify(fd); });

        struct sigaction action {};
        action.sa_handler = writeTerminationByte;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &previousTerm);
        sigaction(SIGINT, &action, &previousInt);
        installed = true;
    }

    ~Impl()
    {
        if (!installed)
            return;
        sigaction(SIGTERM, &previousTerm, nullptr);
        sigaction(SIGINT, &previousInt, nullptr);
        signalPipeWriteEnd.store(-1);
        juce::LinuxEventLoop::unregisterFdCallback(pipeEnds[0]);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }

private:
    void drainAndNotify(int fd)
    {
        char buffer[16];
        // Signals that pile up share one call: three waiting bytes are read together, the next
        // read fails, and the callback runs once.
        while (::read(fd, buffer, sizeof(buffer)) > 0) {}
        if (onTermination)
            onTermination();
    }

    std::function<void()> onTermination;
    int pipeEnds[2]{-1, -1};
    struct sigaction previousTerm {};
    struct sigaction previousInt {};
    bool installed = false;
};

TerminationSignalWatcher::TerminationSignalWatcher(std::function<void()> onTerminationRequested)
    : impl(std::make_unique<Impl>(std::move(onTerminationRequested)))
{
}

TerminationSignalWatcher::~TerminationSignalWatcher() = default;

} // namespace nolk::platform
