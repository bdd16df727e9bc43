/*
 * Checks that the mixes of the two send returns start at -3 dB, accept only a valid and changed
 * state for an existing index, and go back to the default on reset.
 */
#include "runtime/SendReturnMixes.h"

#include <gtest/gtest.h>

#include <limits>

namespace nolk::runtime
{

TEST(SendReturnMixes, StoresOnlyValidChangedStatesOfTheTwoReturns)
{
    SendReturnMixes mixes;
    EXPECT_EQ(mixes.state(0).levelDecibels, -3.0);
    EXPECT_EQ(mixes.state(1).levelDecibels, -3.0);

    // Starts from the stored state, so that only the level differs from it.
    domain::MixerChannelState quieter = mixes.state(1);
    quieter.levelDecibels = -12.0;
    auto notANumber = quieter;
    notANumber.pan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        int index;
        domain::MixerChannelState state;
        bool stored;
    };
    // The order matters: the second case counts as unchanged only because the first has just
    // stored the same state.
    const Case cases[] = {
        { "send B", 1, quieter, true },
        { "unchanged", 1, quieter, false },
        { "no such return", 2, quieter, false },
        { "not a number", 0, notANumber, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(mixes.set(c.index, c.state), c.stored) << c.name;

    EXPECT_EQ(mixes.state(1).levelDecibels, -12.0);
    EXPECT_EQ(mixes.state(0).levelDecibels, -3.0);
    EXPECT_EQ(mixes.state(5).levelDecibels, -3.0) << "any other index reads send A";

    mixes.reset();
    EXPECT_EQ(mixes.state(1).levelDecibels, -3.0);
}

} // namespace nolk::runtime
