/*
 * Checks the list of parameters that can be automated for a channel or a pad, and how automation
 * lanes are fitted to it. The list is built from the insert chain: six mix parameters, then those
 * of the inserts in chain order, and for a pad its own parameters and chop cues after these.
 * Lookups find a descriptor in that list by its id. Clamping, normalising and pruning then use the
 * descriptor to limit a lane's values or to drop a lane whose parameter the owner lacks. The exact
 * ids, order and ranges are all part of what is tested.
 */
#include "domain/AutomationLaneFitting.h"
#include "domain/AutomationParameterDescriptors.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;

// The id given here becomes the middle part of the parameter ids, so an insert with id "r" yields
// "insert:r:bypass" and "insert:r:param:0".
InsertEffectState defaultInternalInsert(std::string id, InsertEffectType type)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.type = type;
    effect.params = defaultInsertEffectParams(type);
    return effect;
}

// A plugin insert offers only its bypass. Its label uses the descriptive name, or the plain name
// when the descriptive one is empty.
InsertEffectState namedPluginInsert(std::string id, std::string name, std::string descriptiveName)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.kind = InsertEffectKind::externalPlugin;
    effect.plugin.name = std::move(name);
    effect.plugin.descriptiveName = std::move(descriptiveName);
    effect.plugin.formatName = "VST3";
    effect.plugin.identifier = "id";
    return effect;
}

std::vector<std::string> parameterIdsOf(const std::vector<AutomationParameterDescriptor>& descriptors)
{
    std::vector<std::string> ids;
    for (const auto& descriptor : descriptors)
        ids.push_back(descriptor.parameterId);
    return ids;
}

// Each step starts again from the good descriptor and breaks one rule: an empty id, an empty
// display name, a default outside the range, or a limit that is not a number. A range from 2 to 2
// with a default of 2 still passes.
TEST(AutomationParameterDescriptorTest, ValidityRules)
{
    const AutomationParameterDescriptor good { "x", "X", "", AutomationValueType::continuous, -1.0, 1.0, 0.0 };
    EXPECT_TRUE(good.isValid());

    auto bad = good;
    bad.parameterId.clear();
    EXPECT_FALSE(bad.isValid());
    bad = good;
    bad.displayName.clear();
    EXPECT_FALSE(bad.isValid());
    bad = good;
    bad.defaultValue = 2.0;
    EXPECT_FALSE(bad.isValid());
    bad = good;
    bad.minimumValue = 2.0;
    bad.maximumValue = 2.0;
    bad.defaultValue = 2.0;
    EXPECT_TRUE(bad.isValid()) << "an empty range is allowed";
    bad.maximumValue = nan;
    EXPECT_FALSE(bad.isValid());
}

// Compares whole rows and their order. The pad tests count on these six taking positions 0 to 5.
TEST(ChannelDescriptorsTest, EmptyChainGivesTheSixMixParameters)
{
    const auto descriptors = automationParameterDescriptorsFor({});
    const std::vector<AutomationParameterDescriptor> expected {
        { "mix.levelDecibels", "LEVEL", "dB", AutomationValueType::continuous, -96.0, 12.0, 0.0 },
        { "mix.pan", "PAN", "", AutomationValueType::continuous, -1.0, 1.0, 0.0 },
        { "mix.sendA", "SEND A", "", AutomationValueType::continuous, 0.0, 1.0, 0.0 },
        { "mix.sendB", "SEND B", "", AutomationValueType::continuous, 0.0, 1.0, 0.0 },
        { "mix.mute", "MUTE", "", AutomationValueType::boolean, 0.0, 1.0, 0.0 },
        { "mix.solo", "SOLO", "", AutomationValueType::boolean, 0.0, 1.0, 0.0 },
    };
    EXPECT_EQ(descriptors, expected);
}

TEST(ChannelDescriptorsTest, InsertsAddBypassAndSlotsInChainOrder)
{
    // This insert adds no rows at all, not even a bypass, although it sits between the reverb and
    // the plugins. The total is therefore 6 for the mix, 5 for the reverb and 1 for each plugin,
    // 13 in all.
    auto invalid = defaultInternalInsert("bad", InsertEffectType::stutter);
    const InsertEffectChain chain { { defaultInternalInsert("r", InsertEffectType::reverb), invalid,
                                      namedPluginInsert("p", "Space", "Space Deluxe"), namedPluginInsert("q", "Echo", "") } };

    const auto descriptors = automationParameterDescriptorsFor(chain);
    ASSERT_EQ(descriptors.size(), 6u + 5u + 1u + 1u);

    const std::vector<AutomationParameterDescriptor> inserted(descriptors.begin() + 6, descriptors.end());
    const std::vector<AutomationParameterDescriptor> expected {
        { "insert:r:bypass", "Reverb BYPASS", "", AutomationValueType::boolean, 0.0, 1.0, 0.0 },
        { "insert:r:param:0", "Reverb Mix", "", AutomationValueType::continuous, 0.0, 1.0, 0.0 },
        { "insert:r:param:1", "Reverb Size", "", AutomationValueType::continuous, 0.0, 1.0, 0.5 },
        { "insert:r:param:2", "Reverb Damping", "", AutomationValueType::continuous, 0.0, 1.0, static_cast<double>(0.45f) },
        { "insert:r:param:3", "Reverb Width", "", AutomationValueType::continuous, 0.0, 1.0, 1.0 },
        { "insert:p:bypass", "Space Deluxe BYPASS", "", AutomationValueType::boolean, 0.0, 1.0, 0.0 },
        { "insert:q:bypass", "Echo BYPASS", "", AutomationValueType::boolean, 0.0, 1.0, 0.0 },
    };
    EXPECT_EQ(inserted, expected);
    // Position 3 is slot 2, because the bypass comes first. Its default is stored as a float, and
    // 0.45f widened to double is about 0.44999999, so an expected value written as plain 0.45
    // would not match.
    EXPECT_NE(inserted[3].defaultValue, 0.45) << "the single-precision default, widened";
}

TEST(ChannelDescriptorsTest, FiveSlotTypesGiveFiveParameters)
{
    const InsertEffectChain chain { { defaultInternalInsert("c", InsertEffectType::drumCompressor) } };
    const auto ids = parameterIdsOf(automationParameterDescriptorsFor(chain));
    // Skips the six mix parameters, leaving the bypass and slots 0 to 4.
    EXPECT_EQ(std::vector<std::string>(ids.begin() + 6, ids.end()),
              (std::vector<std::string> { "insert:c:bypass", "insert:c:param:0", "insert:c:param:1", "insert:c:param:2",
                                          "insert:c:param:3", "insert:c:param:4" }));
}

// A pad's list begins with exactly the channel's list for the same chain, followed by 26 pad
// parameters and 64 chop cues. An empty chain gives 6 + 26 + 64 = 96 rows; the reverb adds five
// and makes it 101.
TEST(PadDescriptorsTest, ChannelSetThenPadParametersThenChopCues)
{
    const InsertEffectChain reverb { { defaultInternalInsert("r", InsertEffectType::reverb) } };

    for (const auto& chain : { InsertEffectChain {}, reverb })
    {
        const auto channel = automationParameterDescriptorsFor(chain);
        const auto pad = padAutomationParameterDescriptorsFor(chain);
        ASSERT_EQ(pad.size(), channel.size() + 26 + 64);
        EXPECT_EQ(std::vector<AutomationParameterDescriptor>(pad.begin(), pad.begin() + static_cast<long>(channel.size())),
                  channel);

        const auto ids = parameterIdsOf(pad);
        // A set drops repeats, so its size equals the list's only when every id is different. A
        // lookup by id would be ambiguous otherwise.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "no id twice";

        for (const auto& descriptor : pad)
            EXPECT_TRUE(descriptor.isValid()) << descriptor.parameterId;
    }

    const auto pad = padAutomationParameterDescriptorsFor({});
    EXPECT_EQ(pad.size(), 96u);
    // With an empty chain the pad parameters fill positions 6 to 31 and the cues 32 to 95. Cue ids
    // count from 1, so position 32 is cue 1 and position 95 is cue 64.
    EXPECT_EQ(pad[6].parameterId, "pad.type");
    EXPECT_EQ(pad[31].parameterId, "pad.sensitivity");
    EXPECT_EQ(pad[32].parameterId, "pad.chopCue1");
    EXPECT_EQ(pad[32].displayName, "CHOP CUE 1");
    EXPECT_EQ(pad[95], (AutomationParameterDescriptor { "pad.chopCue64", "CHOP CUE 64", "",
                                                        AutomationValueType::continuous, 0.0, 1.0, 0.0 }));
}

TEST(PadDescriptorsTest, PadParameterRows)
{
    using T = AutomationValueType;
    // The rows are in list order, so a parameter that is added, removed or moved fails here and
    // also shifts the cue positions checked in the test above.
    const std::vector<AutomationParameterDescriptor> expected {
        { "pad.type", "TYPE", "", T::continuous, 0, 1, 0 },
        { "pad.poly", "POLY", "", T::continuous, 0, 1, 0 },
        { "pad.pitch", "PITCH", "", T::continuous, -24, 24, 0 },
        { "pad.loop", "LOOP", "", T::boolean, 0, 1, 0 },
        { "pad.adsr", "ADSR", "", T::boolean, 0, 1, 0 },
        { "pad.muteGroup", "MUTE", "", T::continuous, 0, 32, 0 },
        { "pad.panMode", "PAN", "", T::continuous, 0, 3, 0 },
        { "pad.reverse", "REVERSE", "", T::boolean, 0, 1, 0 },
        { "pad.character", "CHAR", "", T::continuous, 0, 2, 0 },
        { "pad.rate", "RATE", "", T::continuous, 0, 100, 100 },
        { "pad.filter", "FILTER", "", T::continuous, 0, 100, 100 },
        { "pad.aa", "AA", "", T::continuous, 0, 100, 100 },
        { "pad.gain", "GAIN", "", T::continuous, 0, 100, 100 },
        { "pad.output", "OUTPUT", "", T::continuous, 0, 100, 100 },
        { "pad.start", "START", "", T::continuous, 0, 1, 0 },
        { "pad.end", "END", "", T::continuous, 0, 1, 1 },
        { "pad.adsrAttack", "ATTACK", "", T::continuous, 0, 1, 0 },
        { "pad.adsrDecaySustain", "DECAY SUSTAIN", "", T::continuous, 0, 1, 0.5 },
        { "pad.adsrRelease", "RELEASE", "", T::continuous, 0, 1, 0 },
        { "pad.loopStart", "LS", "", T::continuous, 0, 1, 0 },
        { "pad.loopEnd", "LE", "", T::continuous, 0, 1, 1 },
        { "pad.loopRelease", "LR", "", T::continuous, 0, 1, 1 },
        { "pad.loopCrossfade", "XFADE", "", T::continuous, 0, 1, 0 },
        { "pad.loopActive", "LOOP ACTIVE", "", T::boolean, 0, 1, 0 },
        { "pad.slices", "SLICES", "", T::continuous, 2, 64, 16 },
        { "pad.sensitivity", "SENS", "", T::continuous, 0, 100, 50 },
    };
    const auto pad = padAutomationParameterDescriptorsFor({});
    EXPECT_EQ(std::vector<AutomationParameterDescriptor>(pad.begin() + 6, pad.begin() + 32), expected);
}

// An id must match exactly, including upper and lower case, and must belong to the set that is
// asked. The reverb has slots 0 to 3, so slot 4 is not found; a channel has no pad parameters,
// while a pad also finds the channel's; cues 0 and 65 lie just outside 1 to 64.
TEST(DescriptorLookupTest, FindsExactIdsInTheRightSet)
{
    const InsertEffectChain chain { { defaultInternalInsert("r", InsertEffectType::reverb) } };

    EXPECT_EQ(automationParameterDescriptorFor(chain, "insert:r:param:3")->displayName, "Reverb Width");
    EXPECT_FALSE(automationParameterDescriptorFor(chain, "insert:r:param:4").has_value());
    EXPECT_FALSE(automationParameterDescriptorFor(chain, "pad.pitch").has_value());
    EXPECT_FALSE(automationParameterDescriptorFor(chain, "Mix.pan").has_value());
    EXPECT_EQ(padAutomationParameterDescriptorFor(chain, "pad.pitch")->minimumValue, -24.0);
    EXPECT_EQ(padAutomationParameterDescriptorFor(chain, "insert:r:bypass")->valueType, AutomationValueType::boolean);
    EXPECT_FALSE(padAutomationParameterDescriptorFor(chain, "pad.chopCue65").has_value());
    EXPECT_FALSE(padAutomationParameterDescriptorFor(chain, "pad.chopCue0").has_value());
}

// Puts the values on beats 0, 1, 2 and so on, in the order given, so a test can tell whether
// fitting moved or reordered any points.
AutomationLane laneWithValues(std::string id, std::vector<double> values)
{
    AutomationLane lane;
    lane.parameterId = std::move(id);
    lane.curve = AutomationCurve::step;
    double beat = 0.0;
    for (const double value : values)
        lane.points.push_back({ beat++, value });
    return lane;
}

// Only the values may change: -3 becomes -1, 0.25 stays and 3 becomes 1, while the beats remain 0,
// 1 and 2.
TEST(AutomationLaneFittingTest, ClampKeepsBeatsCurveAndEnabled)
{
    auto lane = laneWithValues("mix.pan", { -3.0, 0.25, 3.0 });
    // Switched off on purpose, so a clamp that turned the lane back on would be noticed.
    lane.enabled = false;
    clampAutomationLaneToDescriptor(lane, *automationParameterDescriptorFor({}, "mix.pan"));
    EXPECT_EQ(lane.points, (std::vector<AutomationPoint> { { 0.0, -1.0 }, { 1.0, 0.25 }, { 2.0, 1.0 } }));
    EXPECT_EQ(lane.curve, AutomationCurve::step);
    EXPECT_FALSE(lane.enabled);
}

// The result says whether the parameter exists in the set that was searched. When it does, the
// values are clamped, as 20 becomes 12 and -200 becomes -96 for the level. When it does not, the
// lane is left as it was.
TEST(AutomationLaneFittingTest, NormaliseLooksTheLaneUpInItsSet)
{
    auto level = laneWithValues("mix.levelDecibels", { 20.0, -200.0 });
    EXPECT_TRUE(normalizeAutomationLaneForInsertChain(level, {}));
    EXPECT_EQ(level.points[0].value, 12.0);
    EXPECT_EQ(level.points[1].value, -96.0);

    auto pitch = laneWithValues("pad.pitch", { 30.0, -30.0 });
    const auto untouched = pitch;
    // The channel set has no pitch, so this returns false and changes nothing. The same lane is
    // then accepted by the pad set and limited to 24 and -24.
    EXPECT_FALSE(normalizeAutomationLaneForInsertChain(pitch, {}));
    EXPECT_EQ(pitch, untouched);

    EXPECT_TRUE(normalizePadAutomationLaneForInsertChain(pitch, {}));
    EXPECT_EQ(pitch.points[0].value, 24.0);
    EXPECT_EQ(pitch.points[1].value, -24.0);
}

struct PruneCase
{
    std::string name;
    InsertEffectChain chain;
    // Chooses the pad or the channel version of pruning.
    bool padSet;
    // The ids that must remain, in the order in which the lanes were put in.
    std::vector<std::string> kept;
};

class PruneTest : public testing::TestWithParam<PruneCase> {};

TEST_P(PruneTest, KeepsOnlyParametersTheOwnerHas)
{
    const auto& c = GetParam();
    AutomationState state;
    // The same six lanes serve every case. Pitch 40, pan 2 and reverb slot value 7 lie above their
    // ranges, so pruning has to clamp the lanes it keeps as well as remove the others. The insert
    // "gone" is in none of the chains, so its lane must always go.
    state.lanes = { laneWithValues("pad.pitch", { 40.0 }), laneWithValues("mix.pan", { 2.0 }),
                    laneWithValues("insert:gone:bypass", { 1.0 }), laneWithValues("insert:r:param:3", { 7.0 }),
                    laneWithValues("pad.chopCue64", { 0.5 }), laneWithValues("insert:r:bypass", { 1.0 }) };

    if (c.padSet)
        prunePadAutomationLanesForInsertChain(state, c.chain);
    else
        pruneAutomationLanesForInsertChain(state, c.chain);

    std::vector<std::string> ids;
    for (const auto& lane : state.lanes)
    {
        ids.push_back(lane.parameterId);
        // The pad lookup serves both kinds of case, because a pad's list contains the channel's
        // rows unchanged.
        const auto descriptor = padAutomationParameterDescriptorFor(c.chain, lane.parameterId);
        ASSERT_TRUE(descriptor.has_value());
        for (const auto& point : lane.points)
        {
            EXPECT_GE(point.value, descriptor->minimumValue) << lane.parameterId;
            EXPECT_LE(point.value, descriptor->maximumValue) << lane.parameterId;
        }
    }
    // Comparing the lists, not sets, also shows that the remaining lanes keep their order.
    EXPECT_EQ(ids, c.kept);
}

InsertEffectChain chainWith(InsertEffectState effect)
{
    return { { std::move(effect) } };
}

// A single parameter that is not a number makes the insert invalid as a whole. It then offers no
// parameters, so even its bypass lane is pruned.
InsertEffectState bypassedReverbWithParamNaN()
{
    auto effect = defaultInternalInsert("r", InsertEffectType::reverb);
    effect.params[0] = static_cast<float>(nan);
    return effect;
}

// The reverb cases keep slot 3 and the bypass of "r". When "r" turns into a delay or a plugin, its
// bypass lane survives because the id is the same, but the slot 3 lane goes because the new insert
// has no such slot. The pad cases also keep the pitch and cue lanes, which a channel must drop.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    PruneTest,
    testing::Values(PruneCase { "channelSetEmptyChain", {}, false, { "mix.pan" } },
                    PruneCase { "padSetEmptyChain", {}, true, { "pad.pitch", "mix.pan", "pad.chopCue64" } },
                    PruneCase { "channelSetWithReverb", chainWith(defaultInternalInsert("r", InsertEffectType::reverb)), false,
                                { "mix.pan", "insert:r:param:3", "insert:r:bypass" } },
                    PruneCase { "padSetWithReverb", chainWith(defaultInternalInsert("r", InsertEffectType::reverb)), true,
                                { "pad.pitch", "mix.pan", "insert:r:param:3", "pad.chopCue64", "insert:r:bypass" } },
                    PruneCase { "typeWithFewerSlots", chainWith(defaultInternalInsert("r", InsertEffectType::delay)), false,
                                { "mix.pan", "insert:r:bypass" } },
                    PruneCase { "turnedIntoPlugin", chainWith(namedPluginInsert("r", "Verb", "")), false,
                                { "mix.pan", "insert:r:bypass" } },
                    PruneCase { "insertBecameInvalid", chainWith(bypassedReverbWithParamNaN()), false, { "mix.pan" } }),
    [] (const auto& testInfo) { return testInfo.param.name; });
} // namespace
