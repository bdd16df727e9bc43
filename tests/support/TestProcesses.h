#pragma once

// Child processes and a private virtual X display for the tests that start the
// real executable or show real windows.
#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <memory>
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

// Runs xdotool on the display with these arguments ("mousemove", "28", "15",
// "click", "1") and returns its exit code, or none when it hangs.
std::optional<int> runXdotool(const std::string& display, const std::vector<std::string>& arguments);

class XSettingsManager;

// A private Xvfb server with one screen of the given size (width x height x
// depth); its display number is read from -displayfd. It carries the settings a desktop
// session's settings manager publishes (XSettingsManager).
class VirtualDisplay
{
public:
    explicit VirtualDisplay(const std::string& screen = "1600x1000x24");
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string name;

private:
    std::unique_ptr<ChildProcess> server;
    std::unique_ptr<XSettingsManager> settings;
};

} // namespace nolk::test
