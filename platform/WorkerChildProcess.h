#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nolk::platform
{

// One child process that runs a worker for us (a plug-in scan or probe) and is watched until it
// ends. No shell reads the arguments, the program is started by its full path, its standard
// streams go to /dev/null, and it dies with the process that started it, so a worker left
// running by a crash of the application never outlives it.
//
// Unlike the framework's own child process, a worker killed by a signal reports 128 + the
// signal as its exit code (134 for an abort), so a crash never reads as a clean exit.
//
// The child is tied to the thread that starts it: it is killed when that thread ends, so the
// thread that starts a worker waits for it.
class WorkerChildProcess
{
public:
    WorkerChildProcess() = default;
    // A child still running is killed and reaped.
    ~WorkerChildProcess();

    WorkerChildProcess(const WorkerChildProcess&) = delete;
    WorkerChildProcess& operator=(const WorkerChildProcess&) = delete;

    // The first argument is the program's full path. False when nothing was started (no
    // arguments, a child already started, or the program could not be run).
    bool start(const std::vector<std::string>& arguments);

    // Whether the child has started and not yet ended; never blocks.
    bool isRunning();

    // The exit code once the child has ended: its own code, or 128 + the signal that killed it.
    std::optional<int> exitCode() const noexcept { return finalCode; }

    // Kills a running child and reaps it.
    void kill();

    pid_t pid() const noexcept { return processId; }

private:
    void reap(int options);

    pid_t processId = -1;
    std::optional<int> finalCode;
};

} // namespace nolk::platform
