#pragma once

// Paths a reader of outside files must refuse without blocking or reading without end: a FIFO
// nobody writes to, a device that never ends, a folder and a symbolic link to the device, each
// named like the file the reader expects.
#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <vector>

namespace nolk::test
{

struct HostilePath
{
    const char* label;
    juce::File file;
};

class HostilePaths
{
public:
    // Made in `folder`, each named "hostile-<kind>" with `extension` (".wav", ".nolkmidimap", ...).
    HostilePaths(const TemporaryFolder& folder, const juce::String& extension);

    const std::vector<HostilePath>& all() const noexcept { return paths; }
    const juce::File& fifo() const noexcept { return fifoFile; }

    // Runs `call` on another thread and tells whether it returned within `limit`. A call still
    // waiting on the FIFO is then let go (a writer opens and closes it), so the test ends.
    bool returnsPromptly(const std::function<void()>& call,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The same for a call that may wait on another FIFO.
    static bool returnsPromptly(const std::function<void()>& call, const juce::File& fifoToRelease,
                                std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    juce::File fifoFile;
    std::vector<HostilePath> paths;
};

} // namespace nolk::test
