#pragma once

#include "runtime/PerformanceStatusSnapshot.h"

#include <functional>
#include <mutex>

namespace nolk::runtime
{

// Where readers of the performance status find its current producer. The main
// window owns one; the desktop controller installs the producer and removes it
// again before it goes. Any thread may read.
class PerformanceStatusProvider
{
public:
    using Producer = std::function<PerformanceStatusSnapshot()>;

    PerformanceStatusProvider() = default;
    PerformanceStatusProvider(const PerformanceStatusProvider&) = delete;
    PerformanceStatusProvider& operator=(const PerformanceStatusProvider&) = delete;

    // Replaces the producer; an empty function removes it.
    void setCurrentStatusProvider(Producer producer);

    // Calls a copy of the producer outside the lock, so a slow producer never
    // holds up the setter; with no producer, an empty snapshot.
    PerformanceStatusSnapshot currentStatus() const;

private:
    mutable std::mutex mutex;
    Producer producer;
};

} // namespace nolk::runtime
