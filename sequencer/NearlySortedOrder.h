#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace nolk::sequencer
{

// Puts `records` in the order of `less` (a strict weak order) at a cost that follows how far
// they are out of order: an edit moves a few records of a long sorted list, and sorting the
// whole list again costs what the list holds. The records that break the order, read from the
// front or from the back (whichever are fewer), are sorted apart and merged back in; a list
// far out of order is sorted whole. Records equal under `less` may end in either order.
template <typename Record, typename Less>
void sortNearlySorted(std::vector<Record>& records, Less less)
{
    if (std::is_sorted(records.begin(), records.end(), less))
        return;

    // How many records break the order when the others are kept as they come.
    const auto breakingFromFront = [&] {
        std::size_t breaking = 0;
        const Record* lastKept = &records.front();
        for (const auto& record : records)
        {
            if (less(record, *lastKept))
                ++breaking;
            else
                lastKept = &record;
        }
        return breaking;
    };
    const auto breakingFromBack = [&] {
        std::size_t breaking = 0;
        const Record* lastKept = &records.back();
        for (auto record = records.rbegin(); record != records.rend(); ++record)
        {
            if (less(*lastKept, *record))
                ++breaking;
            else
                lastKept = &*record;
        }
        return breaking;
    };
    const auto fromFront = breakingFromFront();
    const auto fromBack = breakingFromBack();
    const auto breaking = std::min(fromFront, fromBack);
    if (breaking * 8 > records.size())
    {
        std::sort(records.begin(), records.end(), less);
        return;
    }

    std::vector<Record> kept;
    std::vector<Record> moved;
    kept.reserve(records.size() - breaking);
    moved.reserve(breaking);
    if (fromFront <= fromBack)
    {
        for (auto& record : records)
        {
            if (! kept.empty() && less(record, kept.back()))
                moved.push_back(std::move(record));
            else
                kept.push_back(std::move(record));
        }
    }
    else
    {
        for (auto record = records.rbegin(); record != records.rend(); ++record)
        {
            if (! kept.empty() && less(kept.back(), *record))
                moved.push_back(std::move(*record));
            else
                kept.push_back(std::move(*record));
        }
        std::reverse(kept.begin(), kept.end());
    }
    std::sort(moved.begin(), moved.end(), less);
    records.clear();
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()),
               std::back_inserter(records), less);
}

} // namespace nolk::sequencer
