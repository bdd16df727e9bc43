/*
 * Queues tile requests, renders them and hands finished tiles over in batches. A request waits in
 * pending, moves to running when popNextRequest takes it, and its tile waits in completed until
 * deliverCompletedTiles passes it on. Under requestLock an identity sits in at most one of pending
 * and running, which is what lets a duplicate merge. Generation and epoch are atomics that can
 * move between two stages, so staleness is checked again at several of them. requestLock and
 * completedLock are taken in turn, not nested, and neither is held while a tile renders or the
 * callback runs.
 */
#include "desktop/timeline/TimelineWaveformTileRenderService.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Finer in at least one field and no coarser in the other.
bool isFiner(const TimelineWaveformTileQuality& candidate, const TimelineWaveformTileQuality& current)
{
    // A mixed change does not count: 4096 peaks at stride 2 is not finer than 2048 peaks at stride
    // 1, so a running render is not restarted for it.
    return candidate.isAtLeastAsGoodAs(current)
           && (candidate.peakCount > current.peakCount || candidate.columnStride < current.columnStride);
}

void setFlag(const std::shared_ptr<std::atomic<bool>>& flag)
{
    if (flag != nullptr)
        flag->store(true);
}
} // namespace

// Stores the reference and nothing more, since the service is still being constructed here; the
// thread itself begins in start().
TimelineWaveformTileRenderService::Worker::Worker(TimelineWaveformTileRenderService& owner)
    : juce::Thread("Timeline Waveform Tile Renderer"), service(owner)
{
}

void TimelineWaveformTileRenderService::Worker::run()
{
    while (!threadShouldExit())
    {
        // The event resets itself after one wait, and a signal sent between this pop and the wait
        // stays set, so a request arriving in that gap is picked up at once.
        auto record = service.popNextRequest();
        if (!record)
        {
            // The timeout only bounds the reaction to an exit request nobody signalled.
            service.wake.wait(50);
            continue;
        }
        service.renderRecord(std::move(*record));
    }
}

// A limit of 0 would refuse every new request, so it is raised to 1. The worker starts last, when
// the render function and the queue are ready for it.
TimelineWaveformTileRenderService::TimelineWaveformTileRenderService(std::size_t maxPendingToUse, bool startWorker,
                                                                     RenderFunction renderToUse)
    : maxPending(std::max<std::size_t>(maxPendingToUse, 1)), render(std::move(renderToUse)), worker(*this)
{
    if (!render)
        render = [](const TimelineWaveformTileRenderRequest& request, const TimelineWaveformTileRenderControl& control) {
            return renderTimelineWaveformTile(request, control);
        };
    // Both places that push check the size against maxPending first, so the vector does not grow
    // past this reservation.
    pending.reserve(maxPending);
    if (startWorker)
        start();
}

TimelineWaveformTileRenderService::~TimelineWaveformTileRenderService()
{
    shutdown();
}

void TimelineWaveformTileRenderService::start()
{
    if (shuttingDown.load() || worker.isThreadRunning())
        return;
    worker.startThread(juce::Thread::Priority::low);
}

bool TimelineWaveformTileRenderService::isWorkerRunning() const
{
    return worker.isThreadRunning();
}

void TimelineWaveformTileRenderService::setCompletionCallback(CompletionCallback callback)
{
    // deliverCompletedTiles copies the callback under the same lock, so a batch already being
    // delivered still goes to the callback it copied.
    const juce::ScopedLock lock(requestLock);
    completionCallback = std::move(callback);
}

TimelineWaveformTileRenderService::RequestStatus
TimelineWaveformTileRenderService::statusFor(bool priorityRaised, bool qualityUpgraded, RequestStatus base) noexcept
{
    if (priorityRaised && qualityUpgraded)
        return RequestStatus::PriorityRaisedAndQualityUpgraded;
    if (priorityRaised)
        return RequestStatus::PriorityRaised;
    if (qualityUpgraded)
        return RequestStatus::QualityUpgraded;
    return base;
}

TimelineWaveformTileRenderService::RequestResult
TimelineWaveformTileRenderService::request(TimelineWaveformTileRenderRequest request, Priority priority,
                                           std::uint64_t viewportEpoch)
{
    RequestResult result;
    result.status = RequestStatus::ShuttingDown;
    if (shuttingDown.load())
        return result;
    // Whatever generation the caller filled in is overwritten, so a request belongs to the
    // generation current when it was made.
    request.renderGeneration = generation.load();
    {
        const juce::ScopedLock lock(requestLock);
        // Checked again under the lock because shutdown sets the flag before it takes the lock to
        // clear pending. A request that passed the first check is either cleared there or turned
        // away here.
        if (shuttingDown.load())
            return result;

        // Merging: the record keeps the more urgent priority, the finer quality and the newer epoch.
        const auto merge = [&](auto& record, RequestStatus base) {
            result.merged = true;
            // Equal priority is no raise. A Prefetch record asked for again as Visible goes from 2
            // to 0; a Visible one asked for as Prefetch stays at 0.
            result.priorityRaised = isHigherPriority(priority, record.priority);
            if (result.priorityRaised)
                record.priority = priority;
            result.qualityUpgraded = isFiner(request.quality, record.request.quality);
            if (result.qualityUpgraded)
            {
                // Quality and peaks change together, since the quality describes those peaks. The
                // rest of the record stays as first requested.
                record.request.quality = request.quality;
                record.request.peaks = request.peaks;
            }
            record.viewportEpoch = std::max(record.viewportEpoch, viewportEpoch);
            result.status = statusFor(result.priorityRaised, result.qualityUpgraded, base);
        };

        const auto found = std::find_if(pending.begin(), pending.end(), [&](const PendingRequest& record) {
            return record.request.identity == request.identity;
        });
        if (found != pending.end())
        {
            merge(*found, RequestStatus::AlreadyPending);
        }
        else if (const auto inFlight = running.find(request.identity); inFlight != running.end())
        {
            // The render works from its own copy of the request, so a better quality stored here
            // cannot reach it. It is cancelled instead, and finishRunning puts the upgraded record
            // back in the queue.
            merge(inFlight->second, RequestStatus::AlreadyRunning);
            if (result.qualityUpgraded)
            {
                setFlag(inFlight->second.cancelFlag);
                inFlight->second.requeue = true;
            }
        }
        else if (pending.size() >= maxPending)
        {
            // Nothing is evicted for a newcomer, however urgent. Duplicates were handled above, so
            // they still merge when the queue is full.
            result.status = RequestStatus::QueueFull;
            result.queueFull = true;
            return result;
        }
        else
        {
            // The sequence number keeps requests of equal priority in order of arrival.
            pending.push_back({ std::move(request), priority, viewportEpoch, sequenceCounter.fetch_add(1),
                                std::make_shared<std::atomic<bool>>(false) });
            result.status = RequestStatus::Enqueued;
            result.enqueued = true;
        }
    }
    wake.signal();
    return result;
}

std::size_t TimelineWaveformTileRenderService::pendingCount() const
{
    const juce::ScopedLock lock(requestLock);
    return pending.size();
}

std::size_t TimelineWaveformTileRenderService::runningCount() const
{
    const juce::ScopedLock lock(requestLock);
    return running.size();
}

bool TimelineWaveformTileRenderService::isPendingOrRunning(const TimelineWaveformTileIdentity& identity) const
{
    const juce::ScopedLock lock(requestLock);
    // Records move between the two containers under this same lock, so one changing over cannot be
    // missed.
    return running.count(identity) != 0
           || std::any_of(pending.begin(), pending.end(),
                          [&](const PendingRequest& record) { return record.request.identity == identity; });
}

std::vector<TimelineWaveformTileRenderService::PendingView> TimelineWaveformTileRenderService::pendingRequests() const
{
    // These point into pending and hold good only while the lock is held; the views returned are
    // copies.
    std::vector<const PendingRequest*> ordered;
    std::vector<PendingView> views;
    const juce::ScopedLock lock(requestLock);
    for (const auto& record : pending)
        ordered.push_back(&record);
    std::sort(ordered.begin(), ordered.end(), [](const PendingRequest* a, const PendingRequest* b) {
        return a->priority != b->priority ? isHigherPriority(a->priority, b->priority) : a->sequence < b->sequence;
    });
    for (const auto* record : ordered)
        views.push_back({ record->request.identity, record->request.quality, record->priority, record->viewportEpoch });
    return views;
}

bool TimelineWaveformTileRenderService::isStale(std::uint64_t requestGeneration, std::uint64_t recordEpoch) const noexcept
{
    // The generation must match exactly, as it can be set to any value, while an epoch is stale
    // only when it lags. At epoch 7 a record of epoch 6 is stale and one of epoch 8 is not.
    return requestGeneration != generation.load() || recordEpoch < epoch.load();
}

void TimelineWaveformTileRenderService::cancelStaleRunningRequests()
{
    const juce::ScopedLock lock(requestLock);
    // A running record is only flagged here. Its entry stays until renderRecord calls
    // finishRunning, so duplicates can still find it.
    for (auto& [identity, record] : running)
        if (isStale(record.request.renderGeneration, record.viewportEpoch))
            setFlag(record.cancelFlag);
}

void TimelineWaveformTileRenderService::removeStalePendingRequests()
{
    const juce::ScopedLock lock(requestLock);
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const PendingRequest& record) {
                                     if (!isStale(record.request.renderGeneration, record.viewportEpoch))
                                         return false;
                                     setFlag(record.cancelFlag);
                                     return true;
                                 }),
                  pending.end());
}

void TimelineWaveformTileRenderService::sweepStale()
{
    cancelStaleRunningRequests();
    removeStalePendingRequests();
    wake.signal();
}

void TimelineWaveformTileRenderService::setRenderGeneration(std::uint64_t newGeneration)
{
    // The new value must be stored before the sweep, which judges records against it.
    generation.store(newGeneration);
    sweepStale();
}

std::uint64_t TimelineWaveformTileRenderService::nextRenderGeneration()
{
    // fetch_add returns the old value, so going from 4 to 5 returns 5, the number this call
    // produced even if another thread advances the counter meanwhile.
    const auto value = generation.fetch_add(1) + 1;
    sweepStale();
    return value;
}

void TimelineWaveformTileRenderService::setViewportEpoch(std::uint64_t newEpoch)
{
    epoch.store(newEpoch);
    sweepStale();
}

std::uint64_t TimelineWaveformTileRenderService::nextViewportEpoch()
{
    const auto value = epoch.fetch_add(1) + 1;
    sweepStale();
    return value;
}

void TimelineWaveformTileRenderService::cancelAll()
{
    // Moving the generation on makes running work stale as well as flagged, so finishRunning will
    // not requeue a record that was waiting for a finer quality.
    generation.fetch_add(1);
    {
        const juce::ScopedLock lock(requestLock);
        for (auto& record : pending)
            setFlag(record.cancelFlag);
        pending.clear();
        for (auto& [identity, record] : running)
            setFlag(record.cancelFlag);
    }
    {
        const juce::ScopedLock lock(completedLock);
        completed.clear();
    }
    wake.signal();
}

void TimelineWaveformTileRenderService::cancelAsset(const std::string& assetId)
{
    {
        // The generation stays as it is, since other assets' work must go on. This asset's records
        // are therefore taken out by hand at all three stages: waiting, running and finished.
        const juce::ScopedLock lock(requestLock);
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const PendingRequest& record) {
                                         if (record.request.identity.assetId != assetId)
                                             return false;
                                         setFlag(record.cancelFlag);
                                         return true;
                                     }),
                      pending.end());
        for (auto& [identity, record] : running)
            if (identity.assetId == assetId)
            {
                setFlag(record.cancelFlag);
                // A finer quality asked for meanwhile is of the old audio too.
                record.requeue = false;
            }
    }
    {
        const juce::ScopedLock lock(completedLock);
        completed.erase(std::remove_if(completed.begin(), completed.end(),
                                       [&](const CompletedTile& tile) { return tile.identity.assetId == assetId; }),
                        completed.end());
    }
    wake.signal();
}

void TimelineWaveformTileRenderService::shutdown()
{
    // The exchange lets just the first caller do the work, so the destructor can call this again
    // after an explicit shutdown.
    if (shuttingDown.exchange(true))
        return;
    {
        const juce::ScopedLock lock(requestLock);
        completionCallback = nullptr;
        for (auto& record : pending)
            setFlag(record.cancelFlag);
        pending.clear();
        for (auto& [identity, record] : running)
            setFlag(record.cancelFlag);
    }
    // The exit request comes before the signal; the other way round, the worker could wake, see no
    // request and go back to waiting.
    worker.signalThreadShouldExit();
    wake.signal();
    // No time limit: the render in flight sees its flag within 32 columns and the loop then sees
    // the exit request.
    if (worker.isThreadRunning())
        worker.waitForThreadToExit(-1);
    // Comes after the worker has ended, because until then publishCompleted could trigger another
    // update on an object about to be destroyed.
    cancelPendingUpdate();
    {
        const juce::ScopedLock lock(requestLock);
        running.clear();
    }
    const juce::ScopedLock lock(completedLock);
    completed.clear();
}

std::optional<TimelineWaveformTileRenderService::PendingRequest> TimelineWaveformTileRenderService::popNextRequest()
{
    const juce::ScopedLock lock(requestLock);
    if (shuttingDown.load() || pending.empty())
        return std::nullopt;
    // Priority decides first, then age: a Visible request with sequence 9 goes before a Refine one
    // with sequence 3, but after a Visible one with sequence 4.
    const auto next = std::min_element(pending.begin(), pending.end(), [](const PendingRequest& a, const PendingRequest& b) {
        return a.priority != b.priority ? isHigherPriority(a.priority, b.priority) : a.sequence < b.sequence;
    });
    PendingRequest record = std::move(*next);
    pending.erase(next);
    // The running entry holds a copy of the request for later merges to change, but shares the
    // cancel flag, so setting it there stops the render. The move from pending happens under one
    // lock.
    running[record.request.identity] = { record.request, record.priority, record.viewportEpoch, record.cancelFlag, false };
    return record;
}

void TimelineWaveformTileRenderService::renderRecord(PendingRequest record)
{
    const auto identity = record.request.identity;
    // The flag may have been set since the pop, perhaps by a quality upgrade. finishRunning is
    // still needed then, to remove the entry and requeue the finer request.
    if (record.cancelFlag->load() || isStale(record.request.renderGeneration, record.viewportEpoch))
    {
        finishRunning(identity);
        return;
    }
    TimelineWaveformTileRenderControl control;
    // A plain pointer is enough because record owns a share of the flag until this method returns.
    control.cancelFlag = record.cancelFlag.get();
    control.cancelCheckInterval = 32;
    auto result = render(record.request, control);
    std::uint64_t recordEpoch = record.viewportEpoch;
    Priority priority = record.priority;
    {
        // Later duplicates may have moved the record to a newer epoch.
        const juce::ScopedLock lock(requestLock);
        if (const auto found = running.find(identity); found != running.end())
            recordEpoch = std::max(recordEpoch, found->second.viewportEpoch);
    }
    // Generation and epoch may have moved without the flag being seen in time, so both are tested
    // again. The tile carries the priority it was popped with, even if a duplicate raised it
    // during the render.
    if (!record.cancelFlag->load() && !isStale(result.renderGeneration, recordEpoch) && result.image.isValid()
        && !shuttingDown.load())
    {
        publishCompleted({ std::move(result.identity), result.quality, std::move(result.image), result.byteSize,
                           result.renderGeneration, static_cast<std::int32_t>(priority), recordEpoch });
    }
    // Runs after publishing, so a duplicate request arriving in between still finds the identity
    // running and does not render it a second time.
    finishRunning(identity);
}

bool TimelineWaveformTileRenderService::processNextRequest()
{
    auto record = popNextRequest();
    if (!record)
        return false;
    renderRecord(std::move(*record));
    return true;
}

void TimelineWaveformTileRenderService::finishRunning(const TimelineWaveformTileIdentity& identity)
{
    bool requeued = false;
    {
        const juce::ScopedLock lock(requestLock);
        const auto found = running.find(identity);
        if (found == running.end())
            return;
        auto record = std::move(found->second);
        running.erase(found);
        // A requeue needs room in the queue like a new request, and is dropped when there is none
        // or the record has gone stale.
        if (record.requeue && !shuttingDown.load() && pending.size() < maxPending
            && !isStale(record.request.renderGeneration, record.viewportEpoch))
        {
            // The old flag is already set and would cancel the new render at once, so the record
            // gets a fresh one. Its new sequence number places it behind waiting requests of the
            // same priority.
            pending.push_back({ std::move(record.request), record.priority, record.viewportEpoch,
                                sequenceCounter.fetch_add(1), std::make_shared<std::atomic<bool>>(false) });
            requeued = true;
        }
    }
    if (requeued)
        wake.signal();
}

void TimelineWaveformTileRenderService::publishCompleted(CompletedTile tile)
{
    if (shuttingDown.load())
        return;
    {
        const juce::ScopedLock lock(completedLock);
        completed.push_back(std::move(tile));
    }
    // Triggers that arrive before the message thread reacts fold into one update, which is how
    // several tiles end up in one batch.
    triggerAsyncUpdate();
}

void TimelineWaveformTileRenderService::handleAsyncUpdate()
{
    deliverCompletedTiles();
}

void TimelineWaveformTileRenderService::deliverCompletedTiles()
{
    std::vector<CompletedTile> batch;
    {
        const juce::ScopedLock lock(completedLock);
        batch.reserve(completed.size());
        for (auto& tile : completed)
            // A tile finished just before the generation or epoch moved is of no use any more.
            if (!isStale(tile.renderGeneration, tile.viewportEpoch))
                batch.push_back(std::move(tile));
        // Removes the stale tiles along with the emptied shells of those moved out.
        completed.clear();
    }
    if (batch.empty() || shuttingDown.load())
        return;
    CompletionCallback callback;
    {
        const juce::ScopedLock lock(requestLock);
        callback = completionCallback;
    }
    // Called without a lock held, so a slow callback does not block the worker or new requests.
    // With no callback set, the batch is discarded.
    if (callback)
        callback(std::move(batch));
}

} // namespace nolk::desktop
