/*
 * Stands in for local-network discovery without touching the network: each start is written to a
 * shared AdvertiserLog, which also decides whether it succeeds. The test keeps the log and reads
 * it after the advertisers are gone, since each advertiser holds it by shared_ptr. The log's mutex
 * guards its counters and lists, so a test thread can read them while another thread starts or
 * stops an advertiser.
 */
#pragma once

#include "link/NolkLocalNetworkAdvertiser.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nolk::link::test
{

// What the import server asked of local-network discovery; shared by every fake advertiser
// one factory made.
class AdvertiserLog
{
public:
    struct Registration
    {
        std::string name;
        std::string serviceType;
        int port;
        NolkTransferTxtRecords txt;
    };

    // An empty error refuses with no text; unset, every start succeeds.
    void refuseWith(std::string error)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        refusal = std::move(error);
        // Kept apart from the text because an empty refusal is still a refusal. Nothing clears it,
        // so later starts on this log are refused too.
        refusing = true;
    }

    std::vector<Registration> registrations() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return started;
    }

    // Registrations still held by a live, running advertiser.
    int running() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return live;
    }

    int created() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return made;
    }

private:
    friend class FakeAdvertiser;

    mutable std::mutex mutex;
    std::vector<Registration> started;
    std::string refusal;
    bool refusing { false };
    int live { 0 };
    int made { 0 };
};

class FakeAdvertiser final : public NolkLocalNetworkAdvertiser
{
public:
    explicit FakeAdvertiser(std::shared_ptr<AdvertiserLog> logToUse) : log(std::move(logToUse))
    {
        const std::lock_guard<std::mutex> lock(log->mutex);
        ++log->made;
    }

    ~FakeAdvertiser() override { stop(); }

    bool start(const std::string& name, const std::string& serviceType, int port, const NolkTransferTxtRecords& txt) override
    {
        // Ends an earlier registration first, so a restart is not counted twice in live. It must
        // come before the lock: stop takes the same mutex, which is not recursive.
        stop();
        const std::lock_guard<std::mutex> lock(log->mutex);
        // Recorded before the refusal is looked at, so refused attempts appear in registrations
        // too.
        log->started.push_back({ name, serviceType, port, txt });

        if (log->refusing)
        {
            error = log->refusal;
            return false;
        }

        ++log->live;
        registered = true;
        error.clear();
        return true;
    }

    void stop() override
    {
        const std::lock_guard<std::mutex> lock(log->mutex);

        // Only a successful start is taken off the count, so a second stop, or the destructor
        // after a stop, changes nothing.
        if (registered)
            --log->live;

        registered = false;
    }

    bool isRunning() const override { return registered; }
    std::string lastError() const override { return error; }

private:
    std::shared_ptr<AdvertiserLog> log;
    bool registered { false };
    std::string error;
};

} // namespace nolk::link::test
