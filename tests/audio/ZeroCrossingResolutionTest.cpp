/*
 * Pins the exact word statusName gives for each status value from 0 to 4, and checks that a cast
 * value of -1 reads "unknown" just as 4 does.
 */
#include "audio/samples/ZeroCrossingResolution.h"

#include <gtest/gtest.h>

namespace nolk::audio
{
namespace
{

TEST(ZeroCrossingResolutionTest, StatusNamesAreTheLogWords)
{
    struct Case
    {
        std::int32_t value;
        const char* name;
    };
    const Case cases[] = { { 0, "resolved" },      { 1, "missing-asset" }, { 2, "invalid-audio-asset" },
                           { 3, "invalid-region" }, { 4, "unknown" },       { -1, "unknown" } };
    for (const auto& testCase : cases)
        EXPECT_EQ(statusName(static_cast<ZeroCrossingResolutionStatus>(testCase.value)), testCase.name);
}

} // namespace
} // namespace nolk::audio
