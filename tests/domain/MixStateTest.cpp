/*
 * Pins the value limits and defaults of a mixer channel's state and a pad's mix state. One table
 * of level, pan and send values is run through both types, so their rules cannot drift apart
 * unnoticed. Separate tests cover what the table leaves out: the neutral defaults, the pad's
 * output route and equality.
 */
#include "domain/MixerChannelState.h"
#include "domain/PadTrackMixState.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace nolk::domain;

namespace
{
struct ChannelCase
{
    std::string name;
    double level;
    double pan;
    double sendA;
    double sendB;
    bool valid;
};

using nolk::domain::test::nan;

class ChannelRulesTest : public testing::TestWithParam<ChannelCase> {};

// The same table holds for a group's channel and a pad's mix.
TEST_P(ChannelRulesTest, MixerChannelAndPadMixAgree)
{
    const auto& c = GetParam();

    // Both flags are on, and the pad below gets its one valid route, so the verdict depends on the
    // four numbers alone.
    const MixerChannelState channel { c.level, c.pan, c.sendA, c.sendB, true, true };
    EXPECT_EQ(channel.isValid(), c.valid);

    const PadTrackMixState pad { c.level, c.pan, c.sendA, c.sendB, true, true, PadTrackOutputRoute::parentGroup };
    EXPECT_EQ(pad.isValid(), c.valid);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    ChannelRulesTest,
    testing::Values(ChannelCase { "defaults", 0.0, 0.0, 0.0, 0.0, true },
                    ChannelCase { "levelFloor", -96.0, 0.0, 0.0, 0.0, true },
                    ChannelCase { "levelCeiling", 12.0, 0.0, 0.0, 0.0, true },
                    ChannelCase { "levelBelowFloor", -96.01, 0.0, 0.0, 0.0, false },
                    ChannelCase { "levelAboveCeiling", 12.01, 0.0, 0.0, 0.0, false },
                    ChannelCase { "levelNaN", nan, 0.0, 0.0, 0.0, false },
                    ChannelCase { "panHardLeft", 0.0, -1.0, 0.0, 0.0, true },
                    ChannelCase { "panHardRight", 0.0, 1.0, 0.0, 0.0, true },
                    ChannelCase { "panPastRight", 0.0, 1.0001, 0.0, 0.0, false },
                    ChannelCase { "panPastLeft", 0.0, -1.0001, 0.0, 0.0, false },
                    ChannelCase { "panNaN", 0.0, nan, 0.0, 0.0, false },
                    ChannelCase { "sendsFull", 0.0, 0.0, 1.0, 1.0, true },
                    ChannelCase { "sendANegative", 0.0, 0.0, -0.0001, 0.0, false },
                    ChannelCase { "sendBNegative", 0.0, 0.0, 0.0, -0.0001, false },
                    ChannelCase { "sendAAboveOne", 0.0, 0.0, 1.0001, 0.0, false },
                    ChannelCase { "sendBNaN", 0.0, 0.0, 0.0, nan, false }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(MixerChannelStateTest, DefaultsAreNeutral)
{
    const MixerChannelState channel;
    EXPECT_EQ(channel, (MixerChannelState { 0.0, 0.0, 0.0, 0.0, false, false }));
    EXPECT_TRUE(channel.isValid());
}

TEST(PadTrackMixStateTest, DefaultsAreNeutralAndFeedTheGroup)
{
    const PadTrackMixState pad;
    EXPECT_EQ(pad, (PadTrackMixState { 0.0, 0.0, 0.0, 0.0, false, false, PadTrackOutputRoute::parentGroup }));
    // Pins the stored number, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(PadTrackOutputRoute::parentGroup), 0);
    EXPECT_TRUE(pad.isValid());
}

TEST(PadTrackMixStateTest, AnyOtherOutputRouteIsInvalid)
{
    // The other fields keep their valid defaults, so the route alone causes the refusal.
    PadTrackMixState pad;
    pad.outputRoute = static_cast<PadTrackOutputRoute>(1);
    EXPECT_FALSE(pad.isValid());
    pad.outputRoute = static_cast<PadTrackOutputRoute>(0xFFFFFFFFu);
    EXPECT_FALSE(pad.isValid());
}

TEST(MixStateEqualityTest, ComparesEveryField)
{
    const MixerChannelState channel { -6.0, 0.5, 0.25, 0.75, false, true };
    EXPECT_EQ(channel, (MixerChannelState { -6.0, 0.5, 0.25, 0.75, false, true }));
    EXPECT_NE(channel, (MixerChannelState { -6.0, 0.5, 0.25, 0.75, false, false }));

    PadTrackMixState pad { -6.0, 0.5, 0.25, 0.75, false, true, PadTrackOutputRoute::parentGroup };
    auto other = pad;
    // This is a real change because muted is the flag given as false above. Setting the other
    // flag, which is already true, would leave the two equal.
    other.muted = true;
    EXPECT_NE(other, pad);
}
} // namespace
