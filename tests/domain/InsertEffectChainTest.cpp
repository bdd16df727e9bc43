/*
 * Tests when an insert and a chain of inserts count as valid, how active inserts are counted, and
 * how a single parameter is edited. Validity runs as a parameterised suite in which small builders
 * start from a good insert and spoil one aspect, so a failure points at one rule. Editing runs on
 * a fixture chain that holds two inserts with the same id and a snapshot of its starting state.
 * Validity and editing are separate: an edit also works on plug-in inserts and on slots the effect
 * type does not use.
 */
#include "domain/InsertEffectChain.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace nolk::domain;

namespace
{
// Fills the parameters with the defaults of the given type, so an assignable type and a non-empty
// id give a valid insert.
InsertEffectState internalInsert(std::string id, InsertEffectType type)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.kind = InsertEffectKind::internal;
    effect.type = type;
    effect.params = defaultInsertEffectParams(type);
    return effect;
}

// The descriptive name stays empty, because validity needs only the other three strings.
ExternalPluginInsertState validPlugin()
{
    ExternalPluginInsertState plugin;
    plugin.name = "Space";
    plugin.formatName = "VST3";
    plugin.identifier = "space-id";
    return plugin;
}

InsertEffectState pluginInsert(std::string id)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    effect.kind = InsertEffectKind::externalPlugin;
    effect.plugin = validPlugin();
    return effect;
}

TEST(InsertEffectStateTest, EnumerationsAndDefaults)
{
    EXPECT_EQ(sizeof(InsertEffectType), 1u);
    EXPECT_EQ(sizeof(InsertEffectKind), 1u);
    EXPECT_EQ(static_cast<int>(InsertEffectKind::externalPlugin), 1);

    const InsertEffectState effect;
    EXPECT_TRUE(effect.id.empty());
    EXPECT_TRUE(effect.isInternal());
    EXPECT_FALSE(effect.isExternalPlugin());
    EXPECT_TRUE(effect.isActive());
    EXPECT_EQ(effect.type, InsertEffectType::delay);
    EXPECT_EQ(effect.plugin.padNoteMidi, 60);
    EXPECT_FALSE(effect.isValid()) << "no id";
}

// The name becomes part of the generated test name, so it must be unique within the suite and use
// only letters and digits.
struct ValidityCase
{
    std::string name;
    InsertEffectState effect;
    bool valid;
};

class InsertValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(InsertValidityTest, FollowsTheKindRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(c.effect.isValid(), c.valid);

    // The case stands second, behind a valid insert, so a chain check that looked only at the
    // first insert would be caught.
    InsertEffectChain chain { { internalInsert("ok", InsertEffectType::comp), c.effect } };
    EXPECT_EQ(chain.isValid(), c.valid) << "one insert decides for the whole chain";
}

// Starts from valid reverb defaults and changes one slot. Reverb uses four slots, so slot 4 is the
// unused one, and the cases show that it must still lie between 0 and 1.
ValidityCase withParam(std::string name, int slot, float value, bool valid)
{
    auto effect = internalInsert("a", InsertEffectType::reverb);
    effect.params[static_cast<std::size_t>(slot)] = value;
    return { std::move(name), effect, valid };
}

// Zeroed parameters are in range for any type, which leaves the type alone to decide. The number
// may have no enumerator, such as 20.
ValidityCase internalOfType(std::string name, int type, bool valid)
{
    auto effect = internalInsert("a", static_cast<InsertEffectType>(type));
    effect.params = {};
    return { std::move(name), effect, valid };
}

// Gives the insert an unknown type and a parameter of 7.0, either of which would spoil an internal
// insert, so a valid result shows that only the id and plug-in strings count.
ValidityCase pluginCase(std::string name, std::string id, ExternalPluginInsertState state, bool valid)
{
    auto effect = pluginInsert(std::move(id));
    effect.plugin = std::move(state);
    effect.type = static_cast<InsertEffectType>(200); // never examined for a plug-in
    effect.params[0] = 7.0f;
    return { std::move(name), effect, valid };
}

// The pointer to member picks which string to empty, so one helper serves the cases for all four
// plug-in strings.
ExternalPluginInsertState pluginWithout(std::string ExternalPluginInsertState::* field)
{
    auto state = validPlugin();
    state.*field = {};
    return state;
}

// Both the internal and the plug-in data are valid here, so only the unknown kind can make the
// insert invalid.
ValidityCase ofKind(std::string name, int kind)
{
    auto effect = internalInsert("a", InsertEffectType::reverb);
    effect.kind = static_cast<InsertEffectKind>(kind);
    effect.plugin = validPlugin();
    return { std::move(name), effect, false };
}

ValidityCase withoutId()
{
    auto effect = internalInsert("", InsertEffectType::reverb);
    return { "internalWithoutId", effect, false };
}

using nolk::domain::test::floatNan;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    InsertValidityTest,
    testing::Values(withParam("defaults", 0, 0.0f, true),
                    withParam("allOnes", 3, 1.0f, true),
                    withParam("unusedFifthSlotAboveOne", 4, 1.0001f, false),
                    withParam("unusedFifthSlotNegative", 4, -0.0001f, false),
                    withParam("nanParameter", 1, floatNan, false),
                    internalOfType("pitch", 0, false),
                    internalOfType("pitchFree", 11, false),
                    internalOfType("timeStretch", 12, false),
                    internalOfType("stutter", 18, false),
                    internalOfType("unknownType", 20, false),
                    internalOfType("drumCompressor", 19, true),
                    internalOfType("delay", 2, true),
                    withoutId(),
                    pluginCase("pluginIgnoresTypeAndParams", "p", validPlugin(), true),
                    pluginCase("pluginWithoutId", "", validPlugin(), false),
                    pluginCase("pluginWithoutName", "p", pluginWithout(&ExternalPluginInsertState::name), false),
                    pluginCase("pluginWithoutFormat", "p", pluginWithout(&ExternalPluginInsertState::formatName), false),
                    pluginCase("pluginWithoutIdentifier", "p", pluginWithout(&ExternalPluginInsertState::identifier), false),
                    pluginCase("pluginWithoutDescriptiveName", "p",
                           pluginWithout(&ExternalPluginInsertState::descriptiveName), true),
                    ofKind("kindTwo", 2),
                    ofKind("kind255", 255)),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(InsertEffectChainTest, EmptyChainIsValidAndInactive)
{
    const InsertEffectChain chain;
    EXPECT_TRUE(chain.isValid());
    EXPECT_EQ(chain.activeEffectCount(), 0);
    EXPECT_EQ(chain, InsertEffectChain {});
}

TEST(InsertEffectChainTest, ActiveCountSkipsBypassedInsertsOnly)
{
    // Stutter is not an assignable type, so the third insert is invalid, yet it still counts as
    // active.
    InsertEffectChain chain { { internalInsert("a", InsertEffectType::reverb), pluginInsert("b"),
                                internalInsert("c", InsertEffectType::stutter) } };
    EXPECT_EQ(chain.activeEffectCount(), 3) << "invalid inserts count too";

    chain.effects[1].bypassed = true;
    EXPECT_EQ(chain.activeEffectCount(), 2);
    EXPECT_FALSE(chain.effects[1].isActive());
}

// The edits aim mostly at "fx", which two inserts share, to show that the first match is the one
// changed.
class SetEffectParamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto comp = internalInsert("fx", InsertEffectType::comp);
        comp.params[1] = 0.3f;
        // Lies 0.00005 from 0.5, so an edit to the round value falls within the 0.0001 tolerance
        // and is refused.
        comp.params[2] = 0.50005f;
        auto twin = internalInsert("fx", InsertEffectType::reverb);
        // Tests address these inserts by position: 0 is the delay, 1 and 2 share the id "fx", and
        // 3 is the plug-in.
        chain.effects = { internalInsert("other", InsertEffectType::delay), comp, twin, pluginInsert("plug") };
        // Taken last, so the snapshot includes the adjusted parameters.
        before = chain;
    }

    float param(std::size_t effect, std::size_t slot) const { return chain.effects[effect].params[slot]; }

    InsertEffectChain chain;
    InsertEffectChain before;
};

struct RefusedEdit
{
    std::string name;
    std::string effectId;
    int index;
    float value;
};

// The whole chain is compared with the snapshot after each edit, so a write to the wrong insert or
// slot would show. A stored NaN would show as well, since NaN never equals anything.
TEST_F(SetEffectParamTest, RefusedEditsChangeNothing)
{
    const RefusedEdit refused[] {
        { "indexFive", "fx", 5, 0.9f },
        { "indexMinusOne", "fx", -1, 0.9f },
        { "indexHuge", "fx", 1 << 30, 0.9f },
        { "unknownId", "nope", 0, 0.9f },
        { "idIsCaseSensitive", "FX", 0, 0.9f },
        { "changeBelowTolerance", "fx", 1, 0.30005f },
        { "sameValue", "fx", 1, 0.3f },
        { "backToRoundValue", "fx", 2, 0.5f },
        { "notANumber", "fx", 0, floatNan },
    };

    for (const auto& edit : refused)
    {
        EXPECT_FALSE(chain.setEffectParam(edit.effectId, edit.index, edit.value)) << edit.name;
        EXPECT_EQ(chain, before) << edit.name;
    }

    InsertEffectChain empty;
    EXPECT_FALSE(empty.setEffectParam("fx", 0, 0.5f));
    EXPECT_TRUE(empty.effects.empty());
}

// Clamping comes before the comparison with the stored value: 2.0 is stored as 1.0, and a second
// 2.0 clamps to the same 1.0 and returns false.
TEST_F(SetEffectParamTest, ClampsAndStoresOnTheFirstMatchOnly)
{
    EXPECT_TRUE(chain.setEffectParam("fx", 0, 2.0f));
    EXPECT_EQ(param(1, 0), 1.0f);
    EXPECT_FALSE(chain.setEffectParam("fx", 0, 2.0f)) << "a second identical call changes nothing";
    EXPECT_FALSE(chain.setEffectParam("fx", 0, 1.0f));

    EXPECT_TRUE(chain.setEffectParam("fx", 1, -3.0f));
    EXPECT_EQ(param(1, 1), 0.0f);

    EXPECT_TRUE(chain.setEffectParam("fx", 4, 0.7f)) << "slot 4 exists for every insert";
    EXPECT_EQ(param(1, 4), 0.7f);

    // Comp starts slot 3 at 0.3, so the change is 0.00011 against a tolerance of 0.0001.
    EXPECT_TRUE(chain.setEffectParam("fx", 3, 0.30011f)) << "just over the tolerance";
    EXPECT_EQ(param(1, 3), 0.30011f);

    EXPECT_EQ(chain.effects[2], before.effects[2]) << "the second insert with the same id is untouched";
    EXPECT_EQ(chain.effects[0], before.effects[0]);
}

TEST_F(SetEffectParamTest, ActsOnPluginInsertsAndUnusedSlotsToo)
{
    EXPECT_TRUE(chain.setEffectParam("plug", 4, 0.25f));
    EXPECT_EQ(param(3, 4), 0.25f);

    EXPECT_TRUE(chain.setEffectParam("other", 4, 1.0f)) << "delay uses three slots, the fifth is still stored";
    EXPECT_EQ(param(0, 4), 1.0f);
    // The unused slot now holds 1.0, still within range, so the chain stays valid.
    EXPECT_TRUE(chain.isValid());
}

TEST_F(SetEffectParamTest, ReplacesAStoredNaN)
{
    // Written directly, because setEffectParam refuses NaN. The difference between NaN and 0.4 is
    // again NaN, so a plain "greater than tolerance" test would be false and the bad value could
    // never be replaced.
    chain.effects[1].params[0] = floatNan;
    EXPECT_TRUE(chain.setEffectParam("fx", 0, 0.4f));
    EXPECT_EQ(param(1, 0), 0.4f);
}
} // namespace
