/*
 * Logs instrument calls in arrival order so that a test can check what was sent and from which
 * thread. The instrument overrides each build a Call and hand it to record, which counts it and,
 * while recording is on, appends it to one list that callsOf filters. The insert overrides report
 * success and leave no trace. Neither the list nor the counter is locked, so calls must not
 * overlap each other or a test's reads.
 */
#pragma once

#include "tests/support/IdleExternalPluginHost.h"

#include <string>
#include <thread>
#include <vector>

namespace nolk::audio::test
{

// A plug-in host that hosts nothing and records the instrument calls it receives, with the
// thread of each. With recording off it only counts, so that it allocates nothing itself.
class RecordingInstrumentHost final : public nolk::test::IdleExternalPluginHost
{
public:
    enum class Kind
    {
        prepare,
        noteOn,
        noteOff,
        process
    };

    // Values that a kind does not carry stay 0, such as the velocity of a note-off.
    struct Call
    {
        Kind kind;
        std::string instrumentId;
        int note { 0 };
        int velocity { 0 };
        int noteKey { 0 };
        std::thread::id thread;
    };

    bool recording { true };
    // Rises in both modes, so it can exceed the size of the list.
    std::size_t countedCalls { 0 };
    std::vector<Call> calls;

    // Returns copies in arrival order, which stay valid when later calls make the list grow.
    std::vector<Call> callsOf(Kind kind) const
    {
        std::vector<Call> found;
        for (const auto& call : calls)
            if (call.kind == kind)
                found.push_back(call);
        return found;
    }

    bool prepareExternalPluginInsert(int, int, const std::string&, const domain::ExternalPluginInsertState&,
                                     std::uint64_t, double, int, int) override
    {
        return true;
    }
    bool processExternalPluginInsert(int, int, const std::string&, juce::AudioBuffer<float>&) override { return true; }
    void prepareExternalInstrument(const std::string& instrumentId, const domain::ExternalPluginInsertState&, double,
                                   int, int) override
    {
        record({ Kind::prepare, instrumentId, 0, 0, 0, std::this_thread::get_id() });
    }
    void noteOnExternalInstrument(const std::string& instrumentId, int note, int velocity, int noteKey) override
    {
        // With recording off the id is replaced by an empty string, because copying a long id
        // could allocate.
        record({ Kind::noteOn, recording ? instrumentId : std::string(), note, velocity, noteKey,
                 std::this_thread::get_id() });
    }
    void noteOffExternalInstrument(const std::string& instrumentId, int note, int noteKey) override
    {
        record({ Kind::noteOff, recording ? instrumentId : std::string(), note, 0, noteKey,
                 std::this_thread::get_id() });
    }
    bool processExternalInstrument(const std::string& instrumentId, juce::AudioBuffer<float>&, int, int) override
    {
        record({ Kind::process, recording ? instrumentId : std::string(), 0, 0, 0, std::this_thread::get_id() });
        // Reports success with the buffer untouched, so whatever the caller put in it remains.
        return true;
    }

private:
    void record(Call call)
    {
        ++countedCalls;
        if (recording)
            calls.push_back(std::move(call));
    }
};

} // namespace nolk::audio::test
