#include "tests/support/MallocCounter.h"

#include "audio/engine/AudioRenderingThread.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NOLK_COUNT_MALLOC 0
#else
#define NOLK_COUNT_MALLOC 1
#endif

namespace
{
std::atomic<std::size_t> processAllocations { 0 };
std::atomic<std::size_t> processDeallocations { 0 };
// Plain zero-initialised thread-locals of the executable live in its static TLS block, so
// reading them never allocates, not even from inside the allocator.
thread_local std::size_t threadAllocations = 0;
thread_local std::size_t threadDeallocations = 0;
std::atomic<std::size_t> renderingAllocations { 0 };
std::atomic<std::size_t> renderingDeallocations { 0 };

[[maybe_unused]] void noteAllocation() noexcept
{
    processAllocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (nolk::audio::renderingAudioOnThisThread)
        renderingAllocations.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] void noteDeallocation() noexcept
{
    processDeallocations.fetch_add(1, std::memory_order_relaxed);
    ++threadDeallocations;
    if (nolk::audio::renderingAudioOnThisThread)
        renderingDeallocations.fetch_add(1, std::memory_order_relaxed);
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
    noteAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size)
{
    if (memory == nullptr || size > 0)
        noteAllocation();
    if (memory != nullptr)
        noteDeallocation();
    return __libc_realloc(memory, size);
}

void free(void* memory)
{
    if (memory != nullptr)
        noteDeallocation();
    __libc_free(memory);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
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
    return renderingAllocations.load();
}

std::size_t MallocCounter::deallocationsWhileRendering() noexcept
{
    return renderingDeallocations.load();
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
}

std::size_t MallocCounter::allocations() const
{
    return allocationsNow() - allocationsAtStart;
}

std::size_t MallocCounter::deallocations() const
{
    return deallocationsNow() - deallocationsAtStart;
}

std::size_t MallocCounter::allocationsNow() const
{
    return scope == Scope::allThreads ? processAllocations.load() : threadAllocations;
}

std::size_t MallocCounter::deallocationsNow() const
{
    return scope == Scope::allThreads ? processDeallocations.load() : threadDeallocations;
}

} // namespace nolk::test
