#pragma once

#include "sequencer/KeptEventRuns.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{

// What was written for each run of a list's records (clips, blocks, lanes, timeline items),
// kept from one write to the next. Runs end after the records whose ids `eventEndsRun` picks,
// so a record added, removed, moved or changed changes the run it is in and leaves the others
// as they were, also when the list's order shifts around it. One thread at a time.
template <typename Record, typename Written>
class KeptRecordRuns
{
public:
    static constexpr std::size_t longestRun = 64;

    // What was written for each run of `records`, in order; a run whose records equal those of
    // a run written before is not written again. `idOf(record)` is the record's id, unique in
    // the list (a repeated id costs writes, never a wrong text); `write(first, last)` writes
    // the records of one run. Runs no call gave are forgotten.
    template <typename IdOf, typename Write>
    std::vector<const Written*> runsOf(const std::vector<Record>& records, IdOf&& idOf, Write&& write)
    {
        std::vector<const Written*> result;
        repeated.clear();
        std::size_t first = 0;
        for (std::size_t index = 0; index < records.size(); ++index)
        {
            const bool last = index + 1 == records.size();
            if (! last && ! eventEndsRun(idOf(records[index])) && index + 1 - first < longestRun)
                continue;
            const auto begin = records.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = records.begin() + static_cast<std::ptrdiff_t>(index + 1);
            const auto key = idOf(*begin);
            auto found = runs.find(key);
            if (found != runs.end() && found->second.use == currentUse)
            {
                // A second run of the same first id in this list: written apart, kept for this call.
                repeated.push_back(std::make_unique<Written>(write(begin, end)));
                result.push_back(repeated.back().get());
                first = index + 1;
                continue;
            }
            if (found == runs.end()
                || ! std::equal(begin, end, found->second.records.begin(), found->second.records.end()))
                found = runs.insert_or_assign(key, KeptRun { { begin, end }, write(begin, end) }).first;
            found->second.use = currentUse;
            result.push_back(&found->second.written);
            first = index + 1;
        }
        // Dropping the runs no longer used keeps what `result` points at: a map's elements stay put.
        std::erase_if(runs, [this](const auto& entry) { return entry.second.use != currentUse; });
        ++currentUse;
        return result;
    }

private:
    struct KeptRun
    {
        std::vector<Record> records;
        Written written;
        std::uint64_t use = 0;
    };

    // By the id of the run's first record.
    std::unordered_map<std::uint64_t, KeptRun> runs;
    std::uint64_t currentUse = 1;
    std::vector<std::unique_ptr<Written>> repeated;
};

} // namespace nolk::sequencer
