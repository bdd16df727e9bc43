/*
 * Checks how automation lanes are read from JSON and written back to it. Each read case parses a
 * JSON text, passes it to deserializeAutomationState and compares the resulting lanes with the
 * expected ones. The write test goes the other way, from a state built with setLane to the exact
 * text.
 */
#include "project/json/AutomationJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;

namespace
{
// One JSON text and the lanes it must yield. An empty expected list means that the input is read
// without any lane being accepted.
struct AutomationCase
{
    std::string name;
    std::string json;
    std::vector<AutomationLane> expected;
};

// GoogleTest finds this through the type's namespace and prints the case's name in place of its
// contents.
void PrintTo(const AutomationCase& c, std::ostream* out) { *out << c.name; }

// The defaults match what the reader gives a lane that holds only a parameterId, so a case spells
// out just what differs.
AutomationLane lane(std::string id, bool enabled = true, AutomationCurve curve = AutomationCurve::linear,
                    std::vector<AutomationPoint> points = {})
{
    return AutomationLane { std::move(id), curve, enabled, std::move(points) };
}

class AutomationReadTest : public testing::TestWithParam<AutomationCase> {};

// Compares the whole vector, so a surplus, missing or misplaced lane fails as well.
TEST_P(AutomationReadTest, ReadsLanesThroughTheLaneRules)
{
    EXPECT_EQ(deserializeAutomationState(parseJsonValue(GetParam().json)).lanes, GetParam().expected);
}

// Only a literal false disables a lane; 0 and the text "false" do not. In
// pointDefaultsAndBareNumbers the bare 3 is skipped, the text "1" counts as no number and gives
// beat 0 with value 0, and sorting puts that point before beat 2. A negative beat costs the whole
// lane but not its neighbour. A repeated parameterId replaces the earlier lane without merging, so
// laterLaneReplacesEarlier expects a linear curve, not step.
INSTANTIATE_TEST_SUITE_P(
    Lanes,
    AutomationReadTest,
    testing::Values(
        AutomationCase { "onlyParameterId", R"({"lanes": [{"parameterId": "mix.pan"}]})", { lane("mix.pan") } },
        AutomationCase { "enabledZeroStaysEnabled", R"({"lanes": [{"parameterId": "mix.pan", "enabled": 0}]})", { lane("mix.pan") } },
        AutomationCase { "enabledTextStaysEnabled", R"({"lanes": [{"parameterId": "mix.pan", "enabled": "false"}]})", { lane("mix.pan") } },
        AutomationCase { "enabledFalseDisables", R"({"lanes": [{"parameterId": "mix.pan", "enabled": false}]})", { lane("mix.pan", false) } },
        AutomationCase { "stepCurve", R"({"lanes": [{"parameterId": "mix.mute", "curve": "step"}]})",
                         { lane("mix.mute", true, AutomationCurve::step) } },
        AutomationCase { "curveWordKeepsItsCase", R"({"lanes": [{"parameterId": "mix.mute", "curve": "Step"}]})", { lane("mix.mute") } },
        AutomationCase { "pointsSortedByBeat",
                         R"({"lanes": [{"parameterId": "mix.pan", "points": [{"beat": 4, "value": 0.4}, {"beat": 1, "value": 0.1}, {"beat": 2.0, "value": -0.2}]}]})",
                         { lane("mix.pan", true, AutomationCurve::linear, { { 1.0, 0.1 }, { 2.0, -0.2 }, { 4.0, 0.4 } }) } },
        AutomationCase { "pointDefaultsAndBareNumbers", R"({"lanes": [{"parameterId": "mix.pan", "points": [{"beat": 2}, 3, {"value": "1"}]}]})",
                         { lane("mix.pan", true, AutomationCurve::linear, { { 0.0, 0.0 }, { 2.0, 0.0 } }) } },
        AutomationCase { "negativeBeatDropsTheLane",
                         R"({"lanes": [{"parameterId": "mix.pan", "points": [{"beat": -1, "value": 0}]}, {"parameterId": "mix.sendA"}]})",
                         { lane("mix.sendA") } },
        AutomationCase { "laneWithoutParameterId", R"({"lanes": [{"points": []}, "mix.pan"]})", {} },
        AutomationCase { "laterLaneReplacesEarlier",
                         R"({"lanes": [{"parameterId": "mix.pan", "curve": "step"}, {"parameterId": "mix.pan", "enabled": false}]})",
                         { lane("mix.pan", false) } },
        AutomationCase { "lanesNotAnArray", R"({"lanes": {"parameterId": "mix.pan"}})", {} },
        AutomationCase { "notAnObject", R"([{"parameterId": "mix.pan"}])", {} }));

TEST(AutomationWriteTest, WritesLanesWithTheirKeysInOrder)
{
    AutomationState automation;
    // Stops the test if the lane is refused, since the text expected below depends on it.
    ASSERT_TRUE(automation.setLane(lane("mix.pan", false, AutomationCurve::step, { { 0.5, -1.0 }, { 2.0, 1.0 } })));

    const auto written = serializeAutomationState(automation);
    // Comparing text rather than values also fixes the key order and the number format, such as
    // -1.0 keeping its decimal.
    EXPECT_EQ(writeSingleLineJson(written),
              R"({"lanes": [{"parameterId": "mix.pan", "enabled": false, "curve": "step", "points": [{"beat": 0.5, "value": -1.0}, {"beat": 2.0, "value": 1.0}]}]})");
    // An empty state still writes its "lanes" key.
    EXPECT_EQ(keysOf(serializeAutomationState({})), std::vector<std::string> { "lanes" });
}

} // namespace
