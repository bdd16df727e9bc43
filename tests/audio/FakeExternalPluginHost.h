#pragma once

#include "audio/engine/ExternalPluginInsertProcessor.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nolk::audio::test
{

// A plug-in host for tests. Each insert position 0..31 can report a latency, add a constant
// level to every sample it processes, or add one impulse to the next block it processes; a
// preparation can be made to fail; the latency revision and a busy lock can be set. Calls are
// counted with the thread they came on, and a process call that overlaps another one of the
// same instance is counted too. An offline render host made from it has instances of its own
// with the same levels and latencies, and reports its process calls back to it. Its
// audio-thread operations neither allocate nor lock.
class FakeExternalPluginHost final : public ExternalPluginInsertProcessor
{
public:
    static constexpr int positionCount = 32;

    struct Level
    {
        float left { 0.0f };
        float right { 0.0f };
    };

    struct PrepareCall
    {
        int bank { 0 };
        int position { 0 };
        std::string effectId;
        std::uint64_t identityKey { 0 };
        std::thread::id thread;
    };

    // Setup, while no block renders.
    void setLevel(int position, Level level) { levels.at(static_cast<std::size_t>(position)) = level; }
    void setLatency(int position, int samples) { latencies.at(static_cast<std::size_t>(position)).store(samples); }
    // The next block this position processes gets an impulse of this height on its first sample.
    void armImpulse(int position, float height = 1.0f)
    {
        impulses.at(static_cast<std::size_t>(position)).store(height);
    }
    void setPrepareSucceeds(bool succeeds) { prepareSucceeds.store(succeeds); }
    void setLatencyRevision(std::uint64_t revision) { latencyRevision.store(revision); }
    void setLockBusy(bool busy) { lockBusy.store(busy); }
    void setLockSkippedCallback(std::function<void()> callback) { lockSkipped = std::move(callback); }
    // From now on a process call on any other thread is counted in processCallsOnOtherThreads.
    void expectProcessCallsOn(std::thread::id thread) { expectedProcessThread.store(thread); }

    bool prepareExternalPluginInsert(int bank, int position, const std::string& effectId,
                                     const domain::ExternalPluginInsertState&, std::uint64_t identityKey, double,
                                     int, int) override
    {
        const std::lock_guard lock(callsMutex);
        prepareCalls.push_back({ bank, position, effectId, identityKey, std::this_thread::get_id() });
        return prepareSucceeds.load();
    }

    void retainExternalPluginInserts(const std::vector<std::string>&) override {}

    bool processExternalPluginInsert(int bank, int position, const std::string&,
                                     juce::AudioBuffer<float>& buffer) override
    {
        processCount.fetch_add(1);
        lastProcessThread.store(std::this_thread::get_id());
        lastProcessBank.store(bank);
        lastProcessFlushedDenormals.store(juce::FloatVectorOperations::areDenormalsDisabled());
        if (parent != nullptr)
            parent->lastProcessFlushedDenormals.store(lastProcessFlushedDenormals.load());
        widestProcessedChannels.store(std::max(widestProcessedChannels.load(), buffer.getNumChannels()));
        if (expectedProcessThread.load() != std::thread::id() && expectedProcessThread.load() != std::this_thread::get_id())
            processCallsOnOtherThreads.fetch_add(1);
        if (parent != nullptr)
            parent->offlineInstanceProcessCount.fetch_add(1);
        if (position < 0 || position >= positionCount)
            return false;
        const InstanceCall call(busy[static_cast<std::size_t>(position)], overlappingProcessCalls);
        if (lockBusy.load())
        {
            if (lockSkipped)
                lockSkipped();
            return false;
        }
        const auto slot = static_cast<std::size_t>(position);
        const float impulse = impulses[slot].exchange(0.0f);
        const auto level = levels[slot];
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            float* data = buffer.getWritePointer(channel);
            const float value = channel == 1 ? level.right : level.left;
            for (int index = 0; index < buffer.getNumSamples(); ++index)
                data[index] += value;
            if (buffer.getNumSamples() > 0)
                data[0] += impulse;
        }
        return true;
    }

    int externalPluginLatencySamples(int, int position, const std::string&) override
    {
        latencyQueryThread.store(std::this_thread::get_id());
        return position >= 0 && position < positionCount ? latencies[static_cast<std::size_t>(position)].load() : 0;
    }

    std::uint64_t externalPluginLatencyRevision() const override { return latencyRevision.load(); }

    ExternalPluginProcessMetrics externalPluginProcessMetrics() const override { return {}; }

    void resetExternalPluginProcessMetrics() override { metricsResets.fetch_add(1); }

    std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string&) override
    {
        return std::nullopt;
    }

    void prepareExternalInstrument(const std::string& instrumentId, const domain::ExternalPluginInsertState&, double,
                                   int, int) override
    {
        const std::lock_guard lock(callsMutex);
        instrumentPrepareCalls.push_back({ -1, -1, instrumentId, 0, std::this_thread::get_id() });
    }

    void noteOnExternalInstrument(const std::string&, int, int, int) override {}
    void noteOffExternalInstrument(const std::string&, int, int) override {}
    bool processExternalInstrument(const std::string&, juce::AudioBuffer<float>&, int, int) override { return false; }

    void releaseExternalPluginInserts() override { releases.fetch_add(1); }

    std::unique_ptr<ExternalPluginInsertProcessor> createOfflineRenderHost() override
    {
        if (! offlineHostsAvailable.load())
            return nullptr;
        auto host = std::make_unique<FakeExternalPluginHost>();
        host->parent = this;
        host->levels = levels;
        for (std::size_t position = 0; position < latencies.size(); ++position)
            host->latencies[position].store(latencies[position].load());
        offlineHostsMade.fetch_add(1);
        return host;
    }
    void setOfflineHostsAvailable(bool available) { offlineHostsAvailable.store(available); }

    std::vector<PrepareCall> preparations() const
    {
        const std::lock_guard lock(callsMutex);
        return prepareCalls;
    }
    std::vector<PrepareCall> instrumentPreparations() const
    {
        const std::lock_guard lock(callsMutex);
        return instrumentPrepareCalls;
    }

    std::atomic<int> processCount { 0 };
    std::atomic<std::thread::id> lastProcessThread {};
    std::atomic<int> lastProcessBank { -2 };
    // Whether denormals were flushed to zero (and read as zero) during the last process call,
    // of this host or of an offline host made from it.
    std::atomic<bool> lastProcessFlushedDenormals { false };
    std::atomic<int> widestProcessedChannels { 0 };
    std::atomic<std::thread::id> latencyQueryThread {};
    std::atomic<int> metricsResets { 0 };
    std::atomic<int> releases { 0 };
    std::atomic<int> processCallsOnOtherThreads { 0 };
    std::atomic<int> overlappingProcessCalls { 0 };
    std::atomic<int> offlineHostsMade { 0 };
    std::atomic<int> offlineInstanceProcessCount { 0 }; // process calls of the offline hosts made from it

private:
    // Marks an instance busy for one process call; a call that finds it busy overlaps another.
    class InstanceCall
    {
    public:
        InstanceCall(std::atomic<int>& busyCount, std::atomic<int>& overlaps) : busy(busyCount)
        {
            if (busy.fetch_add(1) != 0)
                overlaps.fetch_add(1);
        }
        ~InstanceCall() { busy.fetch_sub(1); }
        InstanceCall(const InstanceCall&) = delete;
        InstanceCall& operator=(const InstanceCall&) = delete;

    private:
        std::atomic<int>& busy;
    };

    FakeExternalPluginHost* parent { nullptr }; // set on an offline render host
    std::array<std::atomic<int>, positionCount> busy {};
    std::atomic<std::thread::id> expectedProcessThread {};
    std::atomic<bool> offlineHostsAvailable { true };
    std::array<Level, positionCount> levels {};
    std::array<std::atomic<int>, positionCount> latencies {};
    std::array<std::atomic<float>, positionCount> impulses {};
    std::atomic<bool> prepareSucceeds { true };
    std::atomic<std::uint64_t> latencyRevision { 1 };
    std::atomic<bool> lockBusy { false };
    std::function<void()> lockSkipped;

    mutable std::mutex callsMutex;
    std::vector<PrepareCall> prepareCalls;
    std::vector<PrepareCall> instrumentPrepareCalls;
};

} // namespace nolk::audio::test
