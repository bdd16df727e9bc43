#pragma once

// Child processes and a private virtual X display for the tests that start the
// real executable.
#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nolk::test
{

// Starts a child that dies with the test process and never holds the test's
// output pipes open, so a failing test leaves nothing running behind it. Each
// environment entry "NAME=value" sets a variable; a bare "NAME" removes it.
pid_t spawnProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environmentChanges,
                   int keepOpenFd = -1, const std::string& workingDirectory = {});

// The exit code (128 + signal for a killed child), or none when it still runs at the limit.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit);

// Polls the condition until it holds or the limit passes; the limit only guards
// against a hang, so make it generous.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The environment for the application: the given home and display, and no
// configuration-folder override from the test's own environment.
std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display);

// A private Xvfb server; its display number is read from -displayfd.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    std::string name;

private:
    pid_t pid = -1;
};

} // namespace nolk::test
