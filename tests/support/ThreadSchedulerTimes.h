#pragma once

// The scheduler's account of one thread (/proc/<pid>/task/<tid>/schedstat): how long it has run
// on a processor and how long it has waited for one while ready to run. Over a measurement, the
// first is the thread's own work, which a machine that starves it does not lengthen; the second
// is the machine's lateness. A test that judges how soon a process answers judges the one and
// takes out the other.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace nolk::test
{

struct ThreadSchedulerTimes
{
    std::chrono::nanoseconds running {};
    std::chrono::nanoseconds waitingForProcessor {};
};

// Nothing when the thread or its figures cannot be read. A process's main thread has its
// process's id.
inline std::optional<ThreadSchedulerTimes> threadSchedulerTimes(pid_t process, pid_t thread)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stat >> running >> waiting))
        return std::nullopt;
    return ThreadSchedulerTimes { std::chrono::nanoseconds(running), std::chrono::nanoseconds(waiting) };
}

// The same for every thread of the process, by thread id.
inline std::map<pid_t, ThreadSchedulerTimes> processThreadSchedulerTimes(pid_t process)
{
    std::map<pid_t, ThreadSchedulerTimes> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error))
    {
        const auto thread = static_cast<pid_t>(std::stol(task.path().filename().string()));
        if (const auto times = threadSchedulerTimes(process, thread))
            threads[thread] = *times;
    }
    return threads;
}

// How long the threads that ran through both readings waited for a processor between them.
inline std::chrono::nanoseconds waitedForProcessorBetween(const std::map<pid_t, ThreadSchedulerTimes>& before,
                                                          const std::map<pid_t, ThreadSchedulerTimes>& after)
{
    std::chrono::nanoseconds waited {};
    for (const auto& [thread, times] : after)
        if (const auto earlier = before.find(thread); earlier != before.end())
            waited += times.waitingForProcessor - earlier->second.waitingForProcessor;
    return waited;
}

} // namespace nolk::test
