#pragma once

#include <cstddef>

namespace nolk::test
{

// Counts calls of the C allocator (malloc, calloc, realloc, the aligned forms and free) while
// it lives. JUCE's buffers allocate there directly, past operator new, so a real-time path is
// only proven allocation-free when this counter stays at zero as well. Linking the counter
// replaces the process's C allocator functions with counting ones that forward to glibc's.
//
// Sanitizer builds keep their own allocator: there nothing is replaced, isCounting() is false
// and the counts stay at zero.
class MallocCounter
{
public:
    enum class Scope
    {
        currentThread,
        allThreads
    };

    static bool isCounting() noexcept;
    // Every C allocator call made so far by a thread while it was marked as rendering audio.
    static std::size_t allocationsWhileRendering() noexcept;
    // Every free made so far by a thread while it was marked as rendering audio.
    static std::size_t deallocationsWhileRendering() noexcept;

    explicit MallocCounter(Scope scope = Scope::currentThread);

    std::size_t allocations() const;
    std::size_t deallocations() const;
    // The size in bytes of the largest single C allocation since the counter started or was
    // reset; shared by every counter of the same scope, as AllocationCounter's is.
    std::size_t largestAllocation() const;
    void reset();

private:
    std::size_t allocationsNow() const;
    std::size_t deallocationsNow() const;

    Scope scope;
    std::size_t allocationsAtStart = 0;
    std::size_t deallocationsAtStart = 0;
};

} // namespace nolk::test
