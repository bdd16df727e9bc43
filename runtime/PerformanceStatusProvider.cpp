#include "runtime/PerformanceStatusProvider.h"

#include <utility>

namespace nolk::runtime
{

void PerformanceStatusProvider::setCurrentStatusProvider(Producer newProducer)
{
    // The old producer is released outside the lock: its captures may be heavy.
    Producer previous;
    {
        const std::lock_guard lock(mutex);
        previous = std::exchange(producer, std::move(newProducer));
    }
}

PerformanceStatusSnapshot PerformanceStatusProvider::currentStatus() const
{
    Producer copy;
    {
        const std::lock_guard lock(mutex);
        copy = producer;
    }
    return copy ? copy() : PerformanceStatusSnapshot {};
}

} // namespace nolk::runtime
