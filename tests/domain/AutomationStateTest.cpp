/*
 * Checks how AutomationState stores lanes: setLane sorts the points, merges those that lie almost
 * on the same beat, refuses what sorting and merging cannot repair, and files the lane by
 * parameter id in place of an earlier one with that id. A lane's own isValid judges its points
 * exactly as given, so a list can fail there and still be accepted by setLane. Tests that need
 * duplicate, unordered or broken lanes therefore write to state.lanes directly.
 */
#include "domain/AutomationState.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;
constexpr double infinity = std::numeric_limits<double>::infinity();

// Sets only the id and the points, so curve and enabled keep their defaults, linear and true.
// Nothing is checked here, which lets the tests build lanes that must be refused.
AutomationLane lane(std::string id, std::vector<AutomationPoint> points = {})
{
    AutomationLane result;
    result.parameterId = std::move(id);
    result.points = std::move(points);
    return result;
}

TEST(AutomationLaneTest, DefaultsAndEnumeration)
{
    const AutomationLane empty;
    EXPECT_EQ(empty.curve, AutomationCurve::linear);
    EXPECT_TRUE(empty.enabled);
    EXPECT_FALSE(empty.isValid()) << "no parameter id";
    EXPECT_TRUE(lane("mix.pan").isValid()) << "a lane without points is valid";
    EXPECT_EQ(static_cast<int>(AutomationCurve::step), 1);
    EXPECT_EQ(sizeof(AutomationCurve), 1u);
}

struct LaneValidityCase
{
    std::string name;
    std::vector<AutomationPoint> points;
    bool valid;
};

class LaneValidityTest : public testing::TestWithParam<LaneValidityCase> {};

TEST_P(LaneValidityTest, PointsMustRiseByMoreThanTheSpacing)
{
    EXPECT_EQ(lane("mix.pan", GetParam().points).isValid(), GetParam().valid);
}

// The two spacing rows bracket the limit: a gap of 5e-10 beats is too small, one of 2e-9 is
// enough. The row name becomes part of the test name, so it has to be unique and limited to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    LaneValidityTest,
    testing::Values(LaneValidityCase { "rising", { { 0.0, 1.0 }, { 1.0, -5.0 } }, true },
                    LaneValidityCase { "equalBeats", { { 1.0, 0.0 }, { 1.0, 0.0 } }, false },
                    LaneValidityCase { "withinSpacing", { { 1.0, 0.0 }, { 1.0 + 5e-10, 0.0 } }, false },
                    LaneValidityCase { "beyondSpacing", { { 1.0, 0.0 }, { 1.0 + 2e-9, 0.0 } }, true },
                    LaneValidityCase { "falling", { { 2.0, 0.0 }, { 1.0, 0.0 } }, false },
                    LaneValidityCase { "negativeBeat", { { -0.5, 0.0 } }, false },
                    LaneValidityCase { "nanValue", { { 0.0, nan } }, false },
                    LaneValidityCase { "infiniteBeat", { { infinity, 0.0 } }, false }),
    [] (const auto& testInfo) { return testInfo.param.name; });

// Sorting gives 0.2 at beat 0, then 0.1 and 0.3 at beat 1 in the order they were passed; merging
// keeps the last, 0.3. An unstable sort could swap the two and let 0.1 win.
TEST(AutomationStateTest, SetLaneSortsStablyAndTheLastOfEqualBeatsWins)
{
    AutomationState state;
    ASSERT_TRUE(state.setLane(lane("mix.pan", { { 1.0, 0.1 }, { 0.0, 0.2 }, { 1.0, 0.3 } })));
    ASSERT_NE(state.laneForParameter("mix.pan"), nullptr);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(state.laneForParameter("mix.pan")->points, (std::vector<AutomationPoint> { { 0.0, 0.2 }, { 1.0, 0.3 } }));
}

struct MergeCase
{
    std::string name;
    std::vector<AutomationPoint> given;
    std::vector<AutomationPoint> stored;
};

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, NearEqualBeatsBecomeTheLaterPoint)
{
    AutomationState state;
    ASSERT_TRUE(state.setLane(lane("mix.pan", GetParam().given)));
    // The state started empty, so the lane just set is the first; at() throws instead of reading
    // out of bounds if it was not stored.
    EXPECT_EQ(state.lanes.at(0).points, GetParam().stored);
}

// Which point is later is decided after sorting: in sortedBeforeMerging the point at 2.0 is passed
// last, yet it gives way to the one at 2.0000000005, which follows it in beat order.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    MergeTest,
    testing::Values(MergeCase { "withinSpacing", { { 2.0, 1.0 }, { 2.0000000005, 2.0 } }, { { 2.0000000005, 2.0 } } },
                    MergeCase { "beyondSpacing",
                                { { 2.0, 1.0 }, { 2.000000002, 2.0 } },
                                { { 2.0, 1.0 }, { 2.000000002, 2.0 } } },
                    MergeCase { "sortedBeforeMerging",
                                { { 2.0000000005, 2.0 }, { 5.0, 0.0 }, { 2.0, 1.0 } },
                                { { 2.0000000005, 2.0 }, { 5.0, 0.0 } } },
                    MergeCase { "runOfThree", { { 3.0, 1.0 }, { 3.0, 2.0 }, { 3.0, 3.0 } }, { { 3.0, 3.0 } } },
                    MergeCase { "noPoints", {}, {} }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(AutomationStateTest, RefusedLanesLeaveTheStateUnchanged)
{
    AutomationState state;
    ASSERT_TRUE(state.setLane(lane("mix.pan", { { 0.0, 0.5 } })));
    const auto before = state;

    // Sorting puts -0.5 ahead of 1.0 in the second lane but cannot make it a legal beat, so the
    // whole lane is refused, not just that point. The last lane has an id the state does not hold,
    // which shows that a refusal adds no lane either.
    const std::vector<AutomationLane> refused {
        lane("", { { 0.0, 0.0 } }),
        lane("mix.pan", { { 1.0, 0.0 }, { -0.5, 0.0 } }),
        lane("mix.pan", { { 1.0, nan } }),
        lane("mix.pan", { { infinity, 0.0 } }),
        lane("mix.pan", { { 1.0, -infinity } }),
        lane("mix.sendA", { { nan, 0.0 } }),
    };

    for (const auto& bad : refused)
    {
        EXPECT_FALSE(state.setLane(bad)) << bad.parameterId;
        EXPECT_EQ(state, before);
    }
}

// Lists the ids in stored order, duplicates included, so a test can check order and count in one
// comparison.
std::vector<std::string> laneIdsOf(const AutomationState& state)
{
    std::vector<std::string> ids;
    for (const auto& each : state.lanes)
        ids.push_back(each.parameterId);
    return ids;
}

TEST(AutomationStateTest, LanesStayInByteOrderAndReplaceInPlace)
{
    AutomationState state;
    ASSERT_TRUE(state.setLane(lane("mix.pan", { { 0.0, 0.1 } })));
    ASSERT_TRUE(state.setLane(lane("insert:a:bypass")));
    ASSERT_TRUE(state.setLane(lane("mix.levelDecibels")));
    EXPECT_EQ(laneIdsOf(state), (std::vector<std::string> { "insert:a:bypass", "mix.levelDecibels", "mix.pan" }));

    auto replacement = lane("mix.pan", { { 4.0, -1.0 } });
    replacement.curve = AutomationCurve::step;
    replacement.enabled = false;
    ASSERT_TRUE(state.setLane(replacement));
    EXPECT_EQ(laneIdsOf(state), (std::vector<std::string> { "insert:a:bypass", "mix.levelDecibels", "mix.pan" }));
    // Comparing the whole lane shows that curve and enabled are replaced along with the points,
    // not merged with the old lane's.
    EXPECT_EQ(state.lanes[2], replacement);

    // Byte order: upper case before lower case, a prefix before its extensions, bytes above 127 last.
    ASSERT_TRUE(state.setLane(lane("mix")));
    ASSERT_TRUE(state.setLane(lane("Zed")));
    // The first byte, 0xC3, is negative where char is signed, so comparing plain chars would put
    // this id first. std::string compares bytes as unsigned, which puts it last.
    ASSERT_TRUE(state.setLane(lane("\xC3\xA9t\xC3\xA9")));
    EXPECT_EQ(laneIdsOf(state), (std::vector<std::string> { "Zed", "insert:a:bypass", "mix", "mix.levelDecibels", "mix.pan",
                                                        "\xC3\xA9t\xC3\xA9" }));
}

// An empty lane is stored like any other and clears the old points; taking the parameter out needs
// removeLaneForParameter.
TEST(AutomationStateTest, SettingAnEmptyLaneKeepsTheParameter)
{
    AutomationState state;
    ASSERT_TRUE(state.setLane(lane("mix.pan", { { 0.0, 0.1 } })));
    ASSERT_TRUE(state.setLane(lane("mix.pan")));
    ASSERT_EQ(state.lanes.size(), 1u);
    EXPECT_TRUE(state.lanes[0].points.empty());
}

TEST(AutomationStateTest, LookupAndRemovalAreExact)
{
    AutomationState state;
    // Assigned directly because setLane would replace the first mix.pan instead of adding a
    // second.
    state.lanes = { lane("mix.pan"), lane("mix.sendA"), lane("mix.pan") };
    EXPECT_FALSE(state.isValid()) << "two lanes with one id";
    EXPECT_EQ(state.laneForParameter("MIX.PAN"), nullptr);
    EXPECT_EQ(state.laneForParameter("mix.pa"), nullptr);
    EXPECT_EQ(state.laneForParameter("mix.pan"), &state.lanes[0]);

    // The lookup returns a pointer into state.lanes, not to a copy, so writing through it changes
    // the stored lane.
    state.laneForParameter("mix.sendA")->enabled = false;
    EXPECT_FALSE(state.lanes[1].enabled);

    EXPECT_FALSE(state.removeLaneForParameter("mix.solo"));
    // One call removes both mix.pan lanes, which is also what makes the state valid again.
    EXPECT_TRUE(state.removeLaneForParameter("mix.pan"));
    EXPECT_EQ(laneIdsOf(state), (std::vector<std::string> { "mix.sendA" }));
    EXPECT_TRUE(state.isValid());
}

TEST(AutomationStateTest, ValidityIgnoresOrderButNotBadLanes)
{
    AutomationState state;
    EXPECT_TRUE(state.isValid());
    state.lanes = { lane("mix.sendA"), lane("mix.pan") };
    EXPECT_TRUE(state.isValid());
    // Added past setLane, which would have sorted the beats 1.0 and 0.5 into a valid lane.
    state.lanes.push_back(lane("mix.solo", { { 1.0, 0.0 }, { 0.5, 0.0 } }));
    EXPECT_FALSE(state.isValid());
}
} // namespace
