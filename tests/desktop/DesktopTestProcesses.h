#pragma once

// What the tests that start the real executable add to the shared process and
// display helpers.
#include "tests/support/TestProcesses.h"

#include <string>
#include <vector>

namespace nolk::test
{

// The environment for the application: the given home and display (none: a name no server answers,
// since the framework would otherwise reach display :0, another test run's on a shared machine),
// and no configuration-folder override from the test's own environment.
std::vector<std::string> applicationEnvironment(const juce::File& home, const std::string& display);

// The processes whose parent is the given one, as /proc shows them now.
std::vector<pid_t> childProcessesOf(pid_t parent);

// Gone, or a zombie waiting for whoever adopted it.
bool hasProcessEnded(pid_t process);

} // namespace nolk::test
