#pragma once

#include <cstddef>

namespace nolk::test
{

// Counts heap allocations and frees while it lives, to prove that real-time code
// paths touch no allocator. The global operator new and delete are replaced in
// AllocationCounter.cpp (in sanitizer builds, the sanitizer's allocation hooks count instead,
// malloc included); linking this counter pulls those replacements in.
class AllocationCounter
{
public:
    enum class Scope
    {
        currentThread, // only what the constructing thread does (render loops called directly)
        allThreads     // every thread of the process (a device thread calling back)
    };

    explicit AllocationCounter(Scope scope = Scope::currentThread);

    std::size_t allocations() const;
    std::size_t deallocations() const;
    // The size in bytes of the largest single allocation since the counter started or was
    // reset. The figure is shared by every counter of the same scope (the thread's, or the
    // process's), so starting or resetting one restarts it for the others as well.
    std::size_t largestAllocation() const;

    // Starts counting again from zero.
    void reset();

    // Every allocation made so far by a thread while it was marked as rendering audio.
    static std::size_t allocationsWhileRendering() noexcept;
    // Every free made so far by a thread while it was marked as rendering audio.
    static std::size_t deallocationsWhileRendering() noexcept;

private:
    std::size_t allocationsNow() const;
    std::size_t deallocationsNow() const;

    Scope scope;
    std::size_t allocationsAtStart = 0;
    std::size_t deallocationsAtStart = 0;
};

} // namespace nolk::test
