#pragma once

#include <functional>
#include <memory>

namespace nolk::platform
{

// Turns SIGTERM and SIGINT into a call on the message thread, so the
// application can quit through its normal shutdown instead of dying mid-write.
// The signal handler only writes one byte into a pipe; the message loop reads it.
class TerminationSignalWatcher
{
public:
    explicit TerminationSignalWatcher(std::function<void()> onTerminationRequested);
    ~TerminationSignalWatcher();

    TerminationSignalWatcher(const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator=(const TerminationSignalWatcher&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace nolk::platform
