#pragma once

// Renders waveform tiles on one worker thread so that painting never waits for waveform drawing.
// Duplicate requests merge, the most urgent request is served first, work of an old viewport
// epoch or render generation is dropped at every stage, and renders in flight stop through a
// shared cancel flag. Finished tiles come back in batches on the message thread.
#include "desktop/timeline/TimelineWaveformTileRenderer.h"
#include "desktop/timeline/TimelineWaveformTileServices.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::desktop
{

class TimelineWaveformTileRenderService final : public TimelineWaveformTileRenderOperations,
                                                 private juce::AsyncUpdater
{
public:
    // Smaller is more urgent.
    enum class Priority : std::int32_t
    {
        Visible = 0,
        Refine = 1,
        Prefetch = 2,
        Lowest = 3,
    };
    static bool isHigherPriority(Priority a, Priority b) noexcept { return a < b; }

    enum class RequestStatus : std::int32_t
    {
        Enqueued = 0,
        AlreadyPending = 1,
        AlreadyRunning = 2,
        PriorityRaised = 3,
        QualityUpgraded = 4,
        PriorityRaisedAndQualityUpgraded = 5,
        QueueFull = 6,
        ShuttingDown = 7,
    };

    struct RequestResult
    {
        RequestStatus status = RequestStatus::Enqueued;
        bool enqueued = false;
        bool merged = false;
        bool priorityRaised = false;
        bool qualityUpgraded = false;
        bool queueFull = false;
    };

    using CompletedTile = TimelineWaveformCompletedTile;
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    // Tests put a render of their own in (one they can hold mid-render); the default is
    // renderTimelineWaveformTile.
    using RenderFunction = std::function<TimelineWaveformTileRenderResult(const TimelineWaveformTileRenderRequest&,
                                                                          const TimelineWaveformTileRenderControl&)>;

    TimelineWaveformTileRenderService(std::size_t maxPending, bool startWorker, RenderFunction render = {});
    ~TimelineWaveformTileRenderService() override;

    // Starts the worker; nothing when shutting down or already running.
    void start();
    void setCompletionCallback(CompletionCallback callback) override;
    RequestResult request(TimelineWaveformTileRenderRequest request, Priority priority, std::uint64_t viewportEpoch);

    std::size_t pendingCount() const;
    std::size_t runningCount() const;
    bool isPendingOrRunning(const TimelineWaveformTileIdentity& identity) const;
    std::size_t maxPendingCount() const noexcept { return maxPending; }

    std::uint64_t renderGeneration() const noexcept { return generation.load(); }
    std::uint64_t viewportEpoch() const noexcept { return epoch.load(); }
    void setRenderGeneration(std::uint64_t generation) override;
    std::uint64_t nextRenderGeneration();
    void setViewportEpoch(std::uint64_t epoch);
    std::uint64_t nextViewportEpoch() override;
    void cancelStaleRunningRequests();
    void removeStalePendingRequests();

    void cancelAll() override;
    void cancelAsset(const std::string& assetId) override;
    // Cancels everything, asks the worker to exit and waits for it; the worker is never killed,
    // since a killed thread could leave a lock held. A render stops within 32 columns.
    void shutdown() override;
    bool isShuttingDown() const noexcept { return shuttingDown.load(); }
    bool isWorkerRunning() const;

    // Hands the finished tiles to the callback now (the async update does the same).
    void deliverCompletedTiles();
    // Without a worker: takes the most urgent request and renders it on this thread, as the
    // worker would. False when nothing was waiting.
    bool processNextRequest();

    // What waits, most urgent first (tests and the painter's checks).
    struct PendingView
    {
        TimelineWaveformTileIdentity identity;
        TimelineWaveformTileQuality quality;
        Priority priority = Priority::Lowest;
        std::uint64_t viewportEpoch = 0;
    };
    std::vector<PendingView> pendingRequests() const;

private:
    struct PendingRequest
    {
        TimelineWaveformTileRenderRequest request;
        Priority priority = Priority::Lowest;
        std::uint64_t viewportEpoch = 0;
        std::uint64_t sequence = 0;
        CancelFlag cancelFlag;
    };

    struct RunningRequest
    {
        TimelineWaveformTileRenderRequest request;
        Priority priority = Priority::Lowest;
        std::uint64_t viewportEpoch = 0;
        CancelFlag cancelFlag;
        bool requeue = false;
    };

    class Worker final : public juce::Thread
    {
    public:
        explicit Worker(TimelineWaveformTileRenderService& owner);
        void run() override;

    private:
        TimelineWaveformTileRenderService& service;
    };

    void handleAsyncUpdate() override;
    std::optional<PendingRequest> popNextRequest();
    void renderRecord(PendingRequest record);
    void finishRunning(const TimelineWaveformTileIdentity& identity);
    void publishCompleted(CompletedTile tile);
    bool isStale(std::uint64_t requestGeneration, std::uint64_t recordEpoch) const noexcept;
    void sweepStale();
    static RequestStatus statusFor(bool priorityRaised, bool qualityUpgraded, RequestStatus base) noexcept;

    const std::size_t maxPending;
    RenderFunction render;
    mutable juce::CriticalSection requestLock;
    juce::WaitableEvent wake;
    std::vector<PendingRequest> pending;
    std::unordered_map<TimelineWaveformTileIdentity, RunningRequest, TimelineWaveformTileIdentityHash> running;
    juce::CriticalSection completedLock;
    std::deque<CompletedTile> completed;
    CompletionCallback completionCallback;
    std::atomic<std::uint64_t> generation { 1 };
    std::atomic<std::uint64_t> epoch { 1 };
    std::atomic<std::uint64_t> sequenceCounter { 0 };
    std::atomic<bool> shuttingDown { false };
    Worker worker;
};

} // namespace nolk::desktop
