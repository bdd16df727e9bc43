#pragma once

// How long a thread has waited for a processor while it was ready to run, as the scheduler
// counts it (/proc/<pid>/task/<tid>/schedstat, its second field). The growth of this figure over
// a measurement is the machine's lateness, not the thread's own: a test that judges how soon a
// process answers takes it out, or does not judge while it is large.
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

namespace nolk::test
{

// Nothing when the thread or the figure cannot be read. A process's main thread has its
// process's id.
inline std::optional<std::chrono::nanoseconds> threadRunQueueWait(pid_t process, pid_t thread)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stat >> running >> waiting))
        return std::nullopt;
    return std::chrono::nanoseconds(waiting);
}

} // namespace nolk::test
