/*
 * Replaces the process's C allocation functions with wrappers that record a call through
 * noteMalloc or noteFree and then forward to glibc. Both add to running totals for the process,
 * for the calling thread and, while that thread is marked as rendering audio, for rendering. A
 * MallocCounter takes the totals of its scope as a baseline in reset() and later reports the
 * difference. The largest size works differently: it is a maximum that reset() sets back to zero.
 */
#include "tests/support/MallocCounter.h"

#include "audio/engine/AudioRenderingThread.h"
#include "tests/support/SanitizerBuild.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#if NOLK_ADDRESS_SANITIZER || NOLK_THREAD_SANITIZER
#define NOLK_COUNT_MALLOC 0
#else
#define NOLK_COUNT_MALLOC 1
#endif

namespace
{
std::atomic<std::size_t> processMallocs { 0 };
std::atomic<std::size_t> processFrees { 0 };
// Plain zero-initialised thread-locals of the executable live in its static TLS block, so
// reading them never allocates, not even from inside the allocator.
thread_local std::size_t threadMallocs = 0;
thread_local std::size_t threadFrees = 0;
// reset() leaves the two rendering totals alone, so a test has to compare a value read before the
// work with one read after it.
std::atomic<std::size_t> renderingMallocs { 0 };
std::atomic<std::size_t> renderingFrees { 0 };
std::atomic<std::size_t> processLargestMalloc { 0 };
thread_local std::size_t threadLargestMalloc = 0;

// Runs inside the allocator, so nothing here may allocate, or malloc would call itself without
// end. Relaxed order is enough because the counts guard no other data. Without the replacement
// functions nothing calls this, hence maybe_unused.
[[maybe_unused]] void noteMalloc(std::size_t size) noexcept
{
    processMallocs.fetch_add(1, std::memory_order_relaxed);
    ++threadMallocs;
    threadLargestMalloc = std::max(threadLargestMalloc, size);
    // A failed exchange loads the current maximum into largest, and the size is compared again.
    // With 100 stored, a 200 that loses to another thread's 300 stops there instead of lowering
    // the maximum.
    for (auto largest = processLargestMalloc.load(std::memory_order_relaxed);
         size > largest && ! processLargestMalloc.compare_exchange_weak(largest, size, std::memory_order_relaxed);)
    {
    }
    if (nolk::audio::renderingAudioOnThisThread)
        renderingMallocs.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] void noteFree() noexcept
{
    processFrees.fetch_add(1, std::memory_order_relaxed);
    ++threadFrees;
    if (nolk::audio::renderingAudioOnThisThread)
        renderingFrees.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#if NOLK_COUNT_MALLOC
// glibc's own allocator under its exported internal names; glibc supports replacing malloc
// this way, and every function here forwards to the same heap.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size)
{
    noteMalloc(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteMalloc(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size)
{
    // A resize counts as one allocation and one free, even if the block stays in place.
    // realloc(nullptr, 64) counts only an allocation, realloc(p, 0) only a free.
    if (memory == nullptr || size > 0)
        noteMalloc(size);
    if (memory != nullptr)
        noteFree();
    return __libc_realloc(memory, size);
}

void free(void* memory)
{
    // Freeing null does nothing, so it is not counted.
    if (memory != nullptr)
        noteFree();
    __libc_free(memory);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteMalloc(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteMalloc(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
{
    // The alignment must be a power of two and at least the size of a pointer: 24 & 23 is 16, so
    // 24 is refused, while 32 & 31 is 0. A refused call is not counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteMalloc(size);
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr && size != 0)
        return ENOMEM;
    *memory = allocated;
    return 0;
}
}
#endif

namespace nolk::test
{

std::size_t MallocCounter::allocationsWhileRendering() noexcept
{
    return renderingMallocs.load();
}

std::size_t MallocCounter::deallocationsWhileRendering() noexcept
{
    return renderingFrees.load();
}

bool MallocCounter::isCounting() noexcept
{
    return NOLK_COUNT_MALLOC != 0;
}

MallocCounter::MallocCounter(Scope countingScope) : scope(countingScope)
{
    reset();
}

void MallocCounter::reset()
{
    allocationsAtStart = allocationsNow();
    deallocationsAtStart = deallocationsNow();
    if (scope == Scope::allThreads)
        processLargestMalloc.store(0);
    else
        threadLargestMalloc = 0;
}

std::size_t MallocCounter::largestAllocation() const
{
    return scope == Scope::allThreads ? processLargestMalloc.load() : threadLargestMalloc;
}

std::size_t MallocCounter::allocations() const
{
    return allocationsNow() - allocationsAtStart;
}

std::size_t MallocCounter::deallocations() const
{
    return deallocationsNow() - deallocationsAtStart;
}

// With currentThread this reads the calling thread's own total, so such a counter must be read on
// the thread that last reset it. Elsewhere the baseline would belong to another thread's count.
std::size_t MallocCounter::allocationsNow() const
{
    return scope == Scope::allThreads ? processMallocs.load() : threadMallocs;
}

std::size_t MallocCounter::deallocationsNow() const
{
    return scope == Scope::allThreads ? processFrees.load() : threadFrees;
}

} // namespace nolk::test
