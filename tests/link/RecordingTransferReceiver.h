/*
 * Records what an import server passes to its receiver, so that a test can check the calls without
 * a real import. The receiver forwards each call to a shared log and refuses the work by returning
 * false. Prepare, resume and receive calls are kept in order with their arguments, while purges
 * and deleting cleanups are only counted. One mutex guards the calls and both counters, since the
 * server and the test may use the log from different threads.
 */
#pragma once

#include "link/NolkTransferExchange.h"
#include "link/NolkTransferManifest.h"
#include "link/NolkTransferReceiver.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nolk::link::test
{

// What the import server handed to its receiver.
class ReceiverLog
{
public:
    struct Call
    {
        std::string what; // "prepare", "resume" or "receive"
        juce::var request;
        NolkTransferManifest manifest;
        // Set from the arguments of a "receive" call; "prepare" and "resume" entries keep false
        // and 0 here.
        bool resumable { false };
        std::uint64_t startOffset { 0 };
    };

    void record(Call call)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(std::move(call));
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once.
        changed.notify_all();
    }

    void countCleanup(bool deleteFiles)
    {
        const std::lock_guard<std::mutex> lock(mutex);

        // A cleanup that keeps the files leaves no trace in the log. Neither counter wakes
        // waitForCalls(), which watches the call list alone.
        if (deleteFiles)
            ++deletingCleanups;
    }

    void countPurge()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++purges;
    }

    // The calls once there are at least `count`, or what there is after the guard.
    std::vector<Call> waitForCalls(std::size_t count, int guardMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(guardMs), [&] { return calls.size() >= count; });
        // The wait returns with the mutex held again, so this copy is consistent even while more
        // calls arrive.
        return calls;
    }

    std::vector<Call> recorded() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    int purgeCount() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return purges;
    }

    int deletingCleanupCount() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return deletingCleanups;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
    int purges { 0 };
    int deletingCleanups { 0 };
};

// Stands in for the package receive: records what it is given and imports nothing.
class RecordingTransferReceiver final : public NolkTransferReceiver
{
public:
    explicit RecordingTransferReceiver(std::shared_ptr<ReceiverLog> logToUse) : log(std::move(logToUse)) {}

    void purgeStaleTransfers() override { log->countPurge(); }
    void cleanupTemporary(bool deleteFiles) override { log->countCleanup(deleteFiles); }

    bool handleTransferPrepare(NolkTransferExchange&, const juce::var& request) override
    {
        log->record({ "prepare", request, {}, false, 0 });
        return false;
    }

    bool handleResumeRequest(NolkTransferExchange&, const juce::var& request) override
    {
        log->record({ "resume", request, {}, false, 0 });
        return false;
    }

    bool receivePackage(NolkTransferExchange&, const NolkTransferManifest& manifest, bool resumable, std::uint64_t startOffset) override
    {
        log->record({ "receive", {}, manifest, resumable, startOffset });
        return false;
    }

private:
    // Shared, so a test that keeps its own pointer can read the log after the receiver is
    // destroyed.
    std::shared_ptr<ReceiverLog> log;
};

} // namespace nolk::link::test
