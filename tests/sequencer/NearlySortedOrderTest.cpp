// Fixing the order of a mostly sorted list must give what a whole sort gives, wherever the
// records out of place came from and however many they are.
#include "sequencer/NearlySortedOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace nolk::sequencer
{
namespace
{
// A key to sort by and a payload that must travel with it.
using KeyedRecord = std::pair<int, std::string>;

bool keyLess(const KeyedRecord& a, const KeyedRecord& b)
{
    return a.first < b.first;
}

std::vector<KeyedRecord> recordsOf(const std::vector<int>& keys)
{
    std::vector<KeyedRecord> records;
    for (const auto key : keys)
        records.emplace_back(key, "r" + std::to_string(key));
    return records;
}

std::vector<int> ascending(int count)
{
    std::vector<int> keys(static_cast<std::size_t>(count));
    std::iota(keys.begin(), keys.end(), 0);
    return keys;
}

// `keys` with the `length` keys from `from` taken out and put back before position `to` of the rest.
std::vector<int> withRunMoved(std::vector<int> keys, int from, int length, int to)
{
    const std::vector<int> run(keys.begin() + from, keys.begin() + from + length);
    keys.erase(keys.begin() + from, keys.begin() + from + length);
    keys.insert(keys.begin() + to, run.begin(), run.end());
    return keys;
}

TEST(NearlySortedOrderTest, EndsAsAWholeSortEndsWithEachPayloadKept)
{
    std::vector<int> shuffled = ascending(300);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937 { 7 });
    auto reversed = ascending(300);
    std::reverse(reversed.begin(), reversed.end());
    auto swappedEnds = ascending(300);
    std::swap(swappedEnds.front(), swappedEnds.back());

    const struct
    {
        const char* name;
        std::vector<int> keys;
    } cases[] = {
        { "empty", {} },
        { "one", { 4 } },
        { "sorted", ascending(300) },
        { "one moved to the end", withRunMoved(ascending(300), 10, 1, 299) },
        { "one moved to the front", withRunMoved(ascending(300), 250, 1, 0) },
        { "a run moved far later", withRunMoved(ascending(300), 20, 16, 280) },
        { "a run moved far earlier", withRunMoved(ascending(300), 260, 16, 5) },
        { "a run moved a little", withRunMoved(ascending(300), 100, 8, 104) },
        { "the ends swapped", swappedEnds },
        { "two out of place", { 0, 1, 9, 2, 3, 4, 5, 6, 7, 8, -1, 10, 11 } },
        { "reversed", reversed },
        { "shuffled", shuffled },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        auto records = recordsOf(each.keys);
        auto expected = records;
        std::sort(expected.begin(), expected.end(), keyLess);
        sortNearlySorted(records, keyLess);
        EXPECT_EQ(records, expected);
    }
}

TEST(NearlySortedOrderTest, EqualKeysStayTogetherWithNoRecordLostOrRepeated)
{
    std::vector<KeyedRecord> records { { 1, "a" }, { 3, "b" }, { 2, "c" }, { 3, "d" }, { 1, "e" }, { 5, "f" }, { 4, "g" } };
    auto expected = records;
    sortNearlySorted(records, keyLess);

    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), keyLess));
    std::sort(records.begin(), records.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(records, expected);
}

} // namespace
} // namespace nolk::sequencer
