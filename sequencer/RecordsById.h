#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

// Records of one list found by id, for passes that resolve many ids at once. Of two records with
// one id the first in list order counts, as for the engine's finders. Ids come from counters, so
// they are mostly dense: then a table indexed by id finds a record at once; ids far apart (a
// document's own) are looked up in a list sorted by id. Valid while the list is unchanged.
template <typename Record>
class RecordsById
{
public:
    RecordsById() = default;

    template <typename IdOf>
    RecordsById(const std::vector<Record>& records, IdOf&& idOf)
    {
        std::uint64_t largestId = 0;
        for (const auto& record : records)
            largestId = std::max(largestId, static_cast<std::uint64_t>(idOf(record)));
        if (largestId <= 4 * static_cast<std::uint64_t>(records.size()) + 1024)
        {
            table.assign(static_cast<std::size_t>(largestId) + 1, nullptr);
            for (const auto& record : records)
                if (auto& slot = table[static_cast<std::size_t>(idOf(record))]; slot == nullptr)
                    slot = &record;
            return;
        }
        sorted.reserve(records.size());
        for (const auto& record : records)
            sorted.push_back({ static_cast<std::uint64_t>(idOf(record)), &record });
        // Stable, so that of equal ids the first in list order comes first.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    }

    const Record* find(std::uint64_t id) const noexcept
    {
        if (! table.empty())
            return id < table.size() ? table[static_cast<std::size_t>(id)] : nullptr;
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), id,
                                            [](const Entry& entry, std::uint64_t value) { return entry.id < value; });
        return found != sorted.end() && found->id == id ? found->record : nullptr;
    }

private:
    struct Entry
    {
        std::uint64_t id;
        const Record* record;
    };
    std::vector<const Record*> table;
    std::vector<Entry> sorted;
};

} // namespace nolk::sequencer
