// Finding records by id must answer alike whether the ids are dense (a table) or far apart (a
// sorted list): the first record of an id in list order, and nothing for an id no record has.
#include "sequencer/RecordsById.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::sequencer
{
namespace
{
struct NamedRecord
{
    std::uint64_t id;
    std::string name;
};

TEST(RecordsByIdTest, FindsTheFirstRecordOfEachIdAndNothingElse)
{
    constexpr std::uint64_t huge = 9'000'000'000'000'000'000ULL;
    const struct
    {
        const char* name;
        std::vector<NamedRecord> records;
        // Id, and the name found or "" for none.
        std::vector<std::pair<std::uint64_t, std::string>> lookups;
    } cases[] = {
        { "empty", {}, { { 0, "" }, { 1, "" }, { huge, "" } } },
        { "dense", { { 3, "c" }, { 1, "a" }, { 2, "b" } }, { { 1, "a" }, { 2, "b" }, { 3, "c" }, { 0, "" }, { 4, "" }, { huge, "" } } },
        { "dense with a repeated id", { { 2, "first" }, { 1, "a" }, { 2, "second" } }, { { 2, "first" }, { 1, "a" } } },
        { "sparse", { { huge, "h" }, { 5, "e" }, { 4'000'000'000, "g" } },
          { { huge, "h" }, { 5, "e" }, { 4'000'000'000, "g" }, { 6, "" }, { huge - 1, "" }, { 0, "" } } },
        { "sparse with a repeated id", { { 7, "first" }, { huge, "h" }, { 7, "second" } }, { { 7, "first" }, { huge, "h" } } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        const RecordsById<NamedRecord> byId(each.records, [](const NamedRecord& record) { return record.id; });
        for (const auto& [id, name] : each.lookups)
        {
            const auto* found = byId.find(id);
            EXPECT_EQ(found != nullptr ? found->name : std::string(), name) << id;
        }
    }
}

} // namespace
} // namespace nolk::sequencer
