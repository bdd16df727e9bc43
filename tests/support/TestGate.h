#pragma once

// Something another thread waits for until the test opens it: a worker held mid-job, a call
// that does not return until the test lets it.
#include <condition_variable>
#include <mutex>

namespace nolk::test
{

class Gate
{
public:
    void open()
    {
        const std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }

    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

} // namespace nolk::test
