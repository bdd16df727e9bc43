#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nolk::test
{

// A child that dies with the test process and never holds the test's output
// pipes open, so a failing test leaves nothing running behind it. Each
// environment entry "NAME=value" sets a variable; a bare "NAME" removes it. A
// child still running when this goes is killed and reaped.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environmentChanges,
                 int keepOpenFd = -1, const std::string& workingDirectory = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isStarted() const noexcept { return processId > 0; }
    pid_t pid() const noexcept { return processId; }

    // The exit code (128 + signal for a killed child), or none when it still runs
    // at the limit. Once it has ended, the same code comes back at once.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // Sends the signal while the child has not been reaped yet.
    void signal(int signalNumber);

private:
    pid_t processId = -1;
    std::optional<int> exitCode;
};

// Polls the condition until it holds or the limit passes; the limit only guards
// against a hang, so make it generous.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

} // namespace nolk::test
