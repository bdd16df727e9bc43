/*
 * Counts heap allocations and frees for the whole process, for each thread, and for threads marked
 * as rendering audio. Events arrive either from a sanitizer's hooks or from the replaced operator
 * new and delete, and both routes end in noteAllocation and noteDeallocation. The running totals
 * are not set back: an AllocationCounter remembers them at its start and reports the difference,
 * so several counters can overlap.
 */
#include "tests/support/AllocationCounter.h"

#include "audio/engine/AudioRenderingThread.h"
#include "tests/support/SanitizerBuild.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// All these counters start from constants, so they are ready before any constructor runs and can
// count allocations made during static initialisation.
std::atomic<std::size_t> processAllocations{0};
std::atomic<std::size_t> processDeallocations{0};
std::atomic<std::size_t> processLargestAllocation{0};
// Plain integers are enough here, as each thread touches only its own copy.
thread_local std::size_t threadAllocations = 0;
thread_local std::size_t threadDeallocations = 0;
thread_local std::size_t threadLargestAllocation = 0;
std::atomic<std::size_t> renderingAllocations{0};
std::atomic<std::size_t> renderingDeallocations{0};

// This runs inside operator new, so it must not allocate itself, or it would call itself again.
void noteAllocation(std::size_t size) noexcept
{
    // Relaxed order suffices because the count publishes no other data.
    processAllocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (nolk::audio::renderingAudioOnThisThread)
        renderingAllocations.fetch_add(1, std::memory_order_relaxed);

    if (size > threadLargestAllocation)
        threadLargestAllocation = size;
    // Written only when a new largest size appears, so most allocations just read.
    auto largest = processLargestAllocation.load(std::memory_order_relaxed);
    // A failed exchange reloads largest. If 100 is to replace 64 but another thread has just
    // stored 200, the exchange fails, largest becomes 200 and the loop ends without lowering it.
    while (size > largest
           && ! processLargestAllocation.compare_exchange_weak(largest, size, std::memory_order_relaxed))
    {
    }
}

void noteDeallocation() noexcept
{
    processDeallocations.fetch_add(1, std::memory_order_relaxed);
    ++threadDeallocations;
    if (nolk::audio::renderingAudioOnThisThread)
        renderingDeallocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if NOLK_ADDRESS_SANITIZER || NOLK_THREAD_SANITIZER
// A sanitizer's runtime brings an operator new and delete of its own (clang's thread sanitizer
// links them into the program, where replacements would clash), and its allocator checks every
// delete against its new. So sanitized binaries keep them, and the runtime reports each allocation
// and free to hooks; these count malloc and its kin as well as new.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace
{
void noteSanitizerAllocation(const volatile void*, std::size_t size)
{
    noteAllocation(size);
}

void noteSanitizerFree(const volatile void* memory)
{
    // Freeing null releases nothing, so it is not counted; release() keeps the same rule.
    if (memory != nullptr)
        noteDeallocation();
}

// Initialising this constant installs the hooks during static initialisation, before main runs;
// what was allocated earlier is not counted.
[[maybe_unused]] const int sanitizerHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(noteSanitizerAllocation, noteSanitizerFree);
} // namespace
#else
namespace
{
void* allocate(std::size_t size)
{
    // Counted before the memory is requested, with the size asked for, so a failed attempt counts
    // too.
    noteAllocation(size);
    // malloc may return null for zero bytes, which would look like a failure here, while operator
    // new must return a real pointer.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    noteAllocation(size);
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128, and 0 bytes become 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded))
        return memory;
    throw std::bad_alloc();
}

// Serves every delete below, since memory from malloc and from aligned_alloc is both returned with
// free.
void release(void* memory) noexcept
{
    if (memory == nullptr)
        return;
    noteDeallocation();
    std::free(memory);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms report failure as null, so the exception from allocate must not leave this
    // noexcept function.
    try { return allocate(size); } catch (...) { return nullptr; }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
// The size and alignment passed to these forms are not needed, as free finds the block from its
// pointer alone.
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
#endif

namespace nolk::test
{

// A total since the process started, which reset() does not touch; to judge one stretch of code,
// compare readings from before and after it.
std::size_t AllocationCounter::allocationsWhileRendering() noexcept
{
    return renderingAllocations.load();
}

std::size_t AllocationCounter::deallocationsWhileRendering() noexcept
{
    return renderingDeallocations.load();
}

AllocationCounter::AllocationCounter(Scope countingScope) : scope(countingScope)
{
    reset();
}

// With the currentThread scope, start, reset and read the counter on one thread. Another thread
// has its own totals, and subtracting this thread's start from them gives a meaningless number.
void AllocationCounter::reset()
{
    allocationsAtStart = allocationsNow();
    deallocationsAtStart = deallocationsNow();
    if (scope == Scope::allThreads)
        processLargestAllocation.store(0);
    else
        threadLargestAllocation = 0;
}

std::size_t AllocationCounter::largestAllocation() const
{
    return scope == Scope::allThreads ? processLargestAllocation.load() : threadLargestAllocation;
}

std::size_t AllocationCounter::allocations() const
{
    return allocationsNow() - allocationsAtStart;
}

std::size_t AllocationCounter::deallocations() const
{
    // Frees of memory allocated before the start count as well, so this can exceed allocations().
    return deallocationsNow() - deallocationsAtStart;
}

std::size_t AllocationCounter::allocationsNow() const
{
    return scope == Scope::allThreads ? processAllocations.load() : threadAllocations;
}

std::size_t AllocationCounter::deallocationsNow() const
{
    return scope == Scope::allThreads ? processDeallocations.load() : threadDeallocations;
}

} // namespace nolk::test
