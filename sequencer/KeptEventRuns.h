#pragma once

#include "sequencer/PadEvent.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{

// Whether a run of a phrase's events ends after the event of this id: about one id in sixteen.
// Where runs end depends on the events' ids alone, not on their places, so an event added,
// removed, moved or changed changes the run it is in and leaves the others as they were.
bool eventEndsRun(std::uint64_t eventId) noexcept;

// What was written for each run of a phrase's events, kept from one write to the next: a writer
// that writes a phrase run by run writes again only the runs an edit changed. `Context` is what
// else the writing depends on (the pattern's length, its grid), compared with ==. The runs of
// several phrases may share one keeper (event ids are unique). One thread at a time.
template <typename Context, typename Written>
class KeptEventRuns
{
public:
    // Runs are cut after this many events in a row at the latest.
    static constexpr std::size_t longestRun = 64;

    struct Run
    {
        std::vector<PadEvent> events;
        Context context;
        Written written;
    };

    // The runs of the events `include` takes, in order, each written by
    // `write(const std::vector<PadEvent>& runEvents, const Context&)` unless a run of the same
    // events was written with the same context before. The runs stay valid until `dropUnused`.
    template <typename Include, typename Write>
    std::vector<const Run*> runsOf(const std::vector<PadEvent>& events, const Context& context, Include&& include,
                                   Write&& write)
    {
        std::vector<const Run*> result;
        scratch.clear();
        const auto finishRun = [&] {
            if (scratch.empty())
                return;
            const auto first = scratch.front().eventId;
            auto found = runs.find(first);
            if (found == runs.end() || ! (found->second.run.context == context) || found->second.run.events != scratch)
                found = runs.insert_or_assign(first, KeptRun { Run { scratch, context, write(scratch, context) } }).first;
            found->second.use = currentUse;
            result.push_back(&found->second.run);
            scratch.clear();
        };
        for (const auto& event : events)
        {
            if (! include(event))
                continue;
            scratch.push_back(event);
            if (eventEndsRun(event.eventId) || scratch.size() >= longestRun)
                finishRun();
        }
        finishRun();
        return result;
    }

    // Forgets the runs no call of `runsOf` gave since the last call of this.
    void dropUnused()
    {
        std::erase_if(runs, [this](const auto& entry) { return entry.second.use != currentUse; });
        ++currentUse;
    }

private:
    struct KeptRun
    {
        Run run;
        std::uint64_t use = 0;
    };

    // By the id of the run's first event.
    std::unordered_map<std::uint64_t, KeptRun> runs;
    std::uint64_t currentUse = 1;
    std::vector<PadEvent> scratch;
};

} // namespace nolk::sequencer
