#pragma once

// A private virtual X display and the environment for the tests that start the
// real executable.
#include "tests/support/ChildProcess.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{

// The environment for the application: the given home and display, and no
// configuration-folder override from the test's own environment.
std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display);

// Runs xdotool on the display with these arguments ("mousemove", "28", "15",
// "click", "1") and returns its exit code, or none when it hangs.
std::optional<int> runXdotool(const std::string& display, const std::vector<std::string>& arguments);

// A private Xvfb server with one screen of the given size (width x height x
// depth); its display number is read from -displayfd.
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
};

} // namespace nolk::test
