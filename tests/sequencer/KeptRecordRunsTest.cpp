// Runs of a list's records kept from one write to the next: what a write gives is always the
// records as they are, a run the same as before is not written again, and records of one id in
// several runs (which no engine leaves, but a text may hold) are each written from their own.
#include "sequencer/KeptRecordRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::sequencer
{
namespace
{
struct NumberedRecord
{
    std::uint64_t id = 0;
    int value = 0;

    bool operator==(const NumberedRecord&) const = default;
};

struct RunWrites
{
    KeptRecordRuns<NumberedRecord, std::string> kept;
    int runsWritten = 0;

    std::string write(const std::vector<NumberedRecord>& records)
    {
        std::string text;
        for (const auto* run : kept.runsOf(records, [](const NumberedRecord& r) { return r.id; },
                                           [this](auto begin, auto end) {
                                               ++runsWritten;
                                               std::string written;
                                               for (auto record = begin; record != end; ++record)
                                                   written += std::to_string(record->id) + ":"
                                                              + std::to_string(record->value) + ";";
                                               return written;
                                           }))
            text += *run;
        return text;
    }
};

std::string plainRecordText(const std::vector<NumberedRecord>& records)
{
    std::string text;
    for (const auto& record : records)
        text += std::to_string(record.id) + ":" + std::to_string(record.value) + ";";
    return text;
}

TEST(KeptRecordRunsTest, WritesTheRecordsAsTheyAreAndOnlyChangedRunsAgain)
{
    std::vector<NumberedRecord> records;
    for (std::uint64_t id = 1; id <= 1000; ++id)
        records.push_back({ id, static_cast<int>(id) });
    RunWrites writes;
    ASSERT_EQ(writes.write(records), plainRecordText(records));
    const auto runs = writes.runsWritten;
    ASSERT_GT(runs, 10);

    writes.runsWritten = 0;
    EXPECT_EQ(writes.write(records), plainRecordText(records));
    EXPECT_EQ(writes.runsWritten, 0) << "nothing changed";

    // One record changed, one moved from the start to the end.
    records[500].value = -1;
    auto first = records.front();
    records.erase(records.begin());
    records.push_back(first);
    EXPECT_EQ(writes.write(records), plainRecordText(records));
    EXPECT_LE(writes.runsWritten, 4);
}

TEST(KeptRecordRunsTest, RecordsOfOneIdInSeveralRunsAreEachWrittenFromTheirOwn)
{
    // An id that ends no run: runs are cut only at their longest, each starting with that id.
    std::uint64_t id = 1;
    while (eventEndsRun(id))
        ++id;
    std::vector<NumberedRecord> records;
    for (int index = 0; index < 3 * static_cast<int>(KeptRecordRuns<NumberedRecord, std::string>::longestRun); ++index)
        records.push_back({ id, index });
    RunWrites writes;
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(writes.write(records), plainRecordText(records));
        records[100].value = 7;
    }
}

} // namespace
} // namespace nolk::sequencer
