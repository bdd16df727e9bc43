#pragma once

#include <juce_core/juce_core.h>

namespace nolk::platform
{

// An advisory lock on a file, held by one open file of one process at a time.
// The system drops it when the holder exits in any way (a crash or a kill
// included), and child processes started by the holder do not inherit it.
class ExclusiveFileLock
{
public:
    enum class Outcome
    {
        acquired,
        heldElsewhere,
        failed // the lock file could not be opened or locked for another reason
    };

    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();

    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    // Creates the file (and its folder) when missing and tries once, without waiting.
    // Releases a lock held before.
    Outcome tryAcquire(const juce::File& lockFile);
    void release();
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;
};

} // namespace nolk::platform
