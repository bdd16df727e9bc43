#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace nolk::desktop
{

// What a background job sees of the controller: whether it should stop, and a way to hand its
// result back to the message thread that does nothing once the controller is gone.
class DesktopWorkerToken
{
public:
    struct SharedState;

    explicit DesktopWorkerToken(std::shared_ptr<SharedState> state);

    bool isCancelled() const noexcept;
    // Runs `completion` on the message thread, unless the controller has gone by then.
    void postCompletion(std::function<void()> completion) const;

private:
    std::shared_ptr<SharedState> state;
};

// The controller's four worker threads. Quitting never waits for the network: the network
// workers are cancelled and let go at once, and a render, export or audio import is cancelled
// and waited for at most a bounded time. A job must therefore capture only what it shares (shared pointers)
// and its token, never the controller itself. Message thread only, except the jobs.
class DesktopBackgroundWorkers
{
public:
    enum class Slot
    {
        stemSeparation, // stem separation and key checks against the web service
        remoteDelete,   // deleting uploaded sources at the web service
        renderExport,   // render and export of songs and stems
        audioImport,    // audio files decoded, converted and copied into the project
    };
    using Job = std::function<void(const DesktopWorkerToken&)>;

    static constexpr std::chrono::milliseconds defaultRenderExportShutdownLimit { 5000 };

    explicit DesktopBackgroundWorkers(std::chrono::milliseconds renderExportShutdownLimit
                                      = defaultRenderExportShutdownLimit);
    // Stops whatever still runs, as stopAll.
    ~DesktopBackgroundWorkers();

    DesktopBackgroundWorkers(const DesktopBackgroundWorkers&) = delete;
    DesktopBackgroundWorkers& operator=(const DesktopBackgroundWorkers&) = delete;

    // False, starting nothing, while the slot's previous job still runs or after stopAll.
    bool start(Slot slot, Job job);
    bool isRunning(Slot slot) const;

    // Cancels every job and makes every later completion a no-op; waits for a render or export
    // at most the limit, and for no network job. Jobs still running then finish on their own.
    void stopAll();

private:
    struct Worker
    {
        std::shared_ptr<DesktopWorkerToken::SharedState> state;
        std::thread thread;
    };
    void release(Worker& worker, bool waitBounded);

    const std::chrono::milliseconds renderExportShutdownLimit;
    // Completions hold it weakly: once it is gone, they do nothing.
    std::shared_ptr<const bool> alive;
    std::array<Worker, 4> workers;
};

} // namespace nolk::desktop
