/*
 * Checks how insert chains and hosted plug-in states are read from JSON and written to it. The
 * read tests are tables: each case gives a JSON text and the complete result expected, so that
 * what the reader drops, clamps or fills in with defaults is fixed along with what it keeps.
 * Generated instance ids differ from one read to the next, so they are checked by their form and
 * left out of the comparison. The write tests compare key lists in order, which makes the order of
 * keys part of what is checked.
 */
#include "project/json/InsertChainJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;

namespace
{
// The three texts are enough for the reader to keep a hosted plug-in and give it an instance id; a
// plug-in with only a name gets no id, as `invalidStateGetsNoInstanceId` below shows.
constexpr const char* validPlugin = R"({"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1"})";

using Params = std::array<float, insertEffectParamSlotCount>;

struct ExpectedInsert
{
    std::string id;
    InsertEffectKind kind;
    InsertEffectType type;
    bool bypassed;
    std::optional<Params> params; // defaults of the type when absent
};

struct ChainCase
{
    std::string name;
    std::string json;
    // In the order of the array, without the elements the reader drops; empty when nothing in the
    // text is usable.
    std::vector<ExpectedInsert> expected;
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class InsertChainReadTest : public testing::TestWithParam<ChainCase> {};

TEST_P(InsertChainReadTest, ReadsTheUsableInsertsInOrder)
{
    const auto chain = deserializeInsertChain(parseJsonValue(GetParam().json));
    const auto& expected = GetParam().expected;

    // Stops the test on a different size, because the loop indexes the chain by the positions of
    // `expected` and would run past the end of a shorter one.
    ASSERT_EQ(chain.effects.size(), expected.size());

    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        const auto& insert = chain.effects[index];
        EXPECT_EQ(insert.id, expected[index].id);
        EXPECT_EQ(insert.kind, expected[index].kind);
        EXPECT_EQ(insert.type, expected[index].type);
        EXPECT_EQ(insert.bypassed, expected[index].bypassed);
        // Holds for hosted plug-ins as well: their type stays `delay`, and their params must be
        // the defaults of that type.
        EXPECT_EQ(insert.params, expected[index].params.value_or(defaultInsertEffectParams(expected[index].type)));
        EXPECT_TRUE(insert.isValid());
    }
}

// Lets the cases name a default by its slot, so they stay right when the default values of the
// reverb change.
const Params reverbDefaults = defaultInsertEffectParams(InsertEffectType::reverb);

// Params go slot by slot: [2, -1, 0.5] is clamped to 1, 0, 0.5 and slots 3 and 4 take defaults,
// while a text, null or true leaves the default in its own slot and moves no later value. A
// generated id carries a running number. A plug-in dropped for want of a state has already used
// one, so the reverb after it is `insert-2-reverb`; an unknown type uses none, so the reverb after
// it is `insert-1-reverb`. A non-empty text such as "yes" and the number 1 both count as bypassed.
INSTANTIATE_TEST_SUITE_P(
    Chains,
    InsertChainReadTest,
    testing::Values(
        ChainCase { "reverbWithoutIdGetsDefaults", R"([{"type": "reverb"}])",
                    { { "insert-1-reverb", InsertEffectKind::internal, InsertEffectType::reverb, false, std::nullopt } } },
        ChainCase { "paramsClampedAndPaddedWithDefaults", R"([{"type": "reverb", "params": [2, -1, 0.5]}])",
                    { { "insert-1-reverb", InsertEffectKind::internal, InsertEffectType::reverb, false,
                        Params { 1.0f, 0.0f, 0.5f, reverbDefaults[3], reverbDefaults[4] } } } },
        ChainCase { "unusableParamsKeepDefaultsAndSixthIsIgnored",
                    R"([{"type": "reverb", "params": [0.1, "0.9", null, 0.2, true, 0.7]}])",
                    { { "insert-1-reverb", InsertEffectKind::internal, InsertEffectType::reverb, false,
                        Params { 0.1f, reverbDefaults[1], reverbDefaults[2], 0.2f, reverbDefaults[4] } } } },
        ChainCase { "givenIdAndFlagBypass", R"([{"id": "fx-a", "type": "delay", "bypassed": "yes"}])",
                    { { "fx-a", InsertEffectKind::internal, InsertEffectType::delay, true, std::nullopt } } },
        ChainCase { "stutterIsNotAnInsert", R"([{"type": "stutter"}])", {} },
        ChainCase { "unknownType", R"([{"type": "wobble"}])", {} },
        ChainCase { "typeComparedWithItsCase", R"([{"type": "Reverb"}])", {} },
        ChainCase { "emptySlot", R"([{"state": "empty", "type": "reverb"}])", {} },
        ChainCase { "notAnArray", R"({"type": "reverb"})", {} },
        ChainCase { "elementsThatAreNotObjects", R"([1, "reverb", null, []])", {} },
        ChainCase { "pluginWithoutState", R"([{"kind": "externalPlugin"}])", {} },
        ChainCase { "pluginWithValidState", std::string(R"([{"kind": "externalPlugin", "plugin": )") + validPlugin + "}]",
                    { { "insert-1-external-plugin", InsertEffectKind::externalPlugin, InsertEffectType::delay, false, std::nullopt } } },
        ChainCase { "pluginRecognisedByTypeAlone", std::string(R"([{"type": "external-plugin", "bypassed": 1, "plugin": )") + validPlugin + "}]",
                    { { "insert-1-external-plugin", InsertEffectKind::externalPlugin, InsertEffectType::delay, true, std::nullopt } } },
        ChainCase { "delayThenPluginCountTogether", std::string(R"([{"type": "delay"}, {"kind": "externalPlugin", "plugin": )") + validPlugin + "}]",
                    { { "insert-1-delay", InsertEffectKind::internal, InsertEffectType::delay, false, std::nullopt },
                      { "insert-2-external-plugin", InsertEffectKind::externalPlugin, InsertEffectType::delay, false, std::nullopt } } },
        ChainCase { "droppedPluginStillUsedAnId", R"([{"kind": "externalPlugin"}, {"type": "reverb"}])",
                    { { "insert-2-reverb", InsertEffectKind::internal, InsertEffectType::reverb, false, std::nullopt } } },
        ChainCase { "unknownTypeUsesNoId", R"([{"type": "stutter"}, {"type": "reverb"}])",
                    { { "insert-1-reverb", InsertEffectKind::internal, InsertEffectType::reverb, false, std::nullopt } } }));

TEST(InsertChainReadTest, HostedPluginGetsAFreshSharedInstanceId)
{
    const auto json = std::string(R"([{"kind": "externalPlugin", "plugin": )") + validPlugin + "}]";
    const auto first = deserializeInsertChain(parseJsonValue(json));
    // The same text is read twice, so an id derived from the content of the JSON would come out
    // equal and fail the last comparison of ids.
    const auto second = deserializeInsertChain(parseJsonValue(json));

    ASSERT_EQ(first.effects.size(), 1u);
    ASSERT_EQ(second.effects.size(), 1u);
    const auto& instanceId = first.effects[0].plugin.sharedInstanceId;
    EXPECT_EQ(instanceId.size(), 32u);
    // The id is 32 lower-case hexadecimal digits, with no dashes or braces.
    EXPECT_TRUE(std::all_of(instanceId.begin(), instanceId.end(), [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        << instanceId;
    EXPECT_NE(first.effects[0].plugin.sharedInstanceId, second.effects[0].plugin.sharedInstanceId);
    EXPECT_EQ(first.effects[0].plugin.name, "Verb");
}

struct PluginCase
{
    std::string name;
    std::string json;
    ExternalPluginInsertState expected; // sharedInstanceId checked separately
    // True when the reader has to make up an id. When false, the id takes part in the full
    // comparison and must be empty or the one given in the JSON.
    bool generatesInstanceId;
};

void PrintTo(const PluginCase& c, std::ostream* out) { *out << c.name; }

// With `named` false the three identifying texts stay empty, and the caller sets those its case
// needs.
ExternalPluginInsertState pluginWith(std::int32_t padNote, bool named = true)
{
    ExternalPluginInsertState state;

    if (named)
    {
        state.name = "Verb";
        state.formatName = "VST3";
        state.identifier = "VST3-Verb-1";
    }

    state.padNoteMidi = padNote;
    return state;
}

class ExternalPluginReadTest : public testing::TestWithParam<PluginCase> {};

TEST_P(ExternalPluginReadTest, ReadsEachKeyByItsRule)
{
    auto plugin = deserializeExternalPlugin(parseJsonValue(GetParam().json));

    if (GetParam().generatesInstanceId)
    {
        EXPECT_EQ(plugin.sharedInstanceId.size(), 32u);
        // `expected` holds no id in these cases, so the generated one is removed before the states
        // are compared as a whole.
        plugin.sharedInstanceId.clear();
    }

    EXPECT_EQ(plugin, GetParam().expected);
}

// Pad notes are clamped to 36 to 96: 12 gives 36 and 120 gives 96, while the text "64" is ignored
// and leaves the default 60. A state with only a name still has its pad note read, but gets no
// instance id. In the last case `uniqueId` -7 is taken, while `deprecatedUid` 1.0 is written with
// a fraction, does not count as an integer and leaves the default.
INSTANTIATE_TEST_SUITE_P(
    States,
    ExternalPluginReadTest,
    testing::Values(PluginCase { "notAnObject", "[]", ExternalPluginInsertState {}, false },
                    PluginCase { "emptyObject", "{}", ExternalPluginInsertState {}, false },
                    PluginCase { "padNoteBelowRange", R"({"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1", "padNoteMidi": 12})",
                                 pluginWith(36), true },
                    PluginCase { "padNoteAboveRange", R"({"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1", "padNoteMidi": 120})",
                                 pluginWith(96), true },
                    PluginCase { "padNoteAsTextIsIgnored", R"({"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1", "padNoteMidi": "64"})",
                                 pluginWith(60), true },
                    PluginCase { "invalidStateGetsNoInstanceId", R"({"name": "Verb", "padNoteMidi": 40})",
                                 [] { auto s = pluginWith(40, false); s.name = "Verb"; return s; }(), false },
                    PluginCase { "givenInstanceIdIsKept",
                                 R"({"name": "Verb", "formatName": "VST3", "identifier": "VST3-Verb-1", "sharedInstanceId": "shared-1", "uniqueId": -7, "deprecatedUid": 1.0})",
                                 [] { auto s = pluginWith(60); s.sharedInstanceId = "shared-1"; s.uniqueId = -7; return s; }(), false }));

TEST(InsertChainWriteTest, BuiltInEffectWritesTypeAndClampedParams)
{
    InsertEffectState insert;
    insert.id = "fx-1";
    insert.type = InsertEffectType::filterLowPass;
    // One value above the range, one below it and one that is no number: they are written as 1.0,
    // 0.0 and 0.0. NaN needs a rule of its own, since JSON has no way to write it and comparisons
    // with a limit are false for it.
    insert.params = { 1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f, 1.0f };

    const auto written = serializeInsertChain(InsertEffectChain { { insert } });
    ASSERT_TRUE(written.isArray());
    ASSERT_EQ(written.size(), 1);

    const auto& object = written[0];
    // A built-in effect has no `kind` key; the reader takes an insert without one as internal.
    EXPECT_EQ(keysOf(object), (std::vector<std::string> { "id", "bypassed", "type", "params" }));
    EXPECT_EQ(object["type"].toString(), "filter-low-pass");
    // Compared as text, so the fraction on whole values (1.0, not 1) is fixed too.
    EXPECT_EQ(writeSingleLineJson(object["params"]), "[1.0, 0.0, 0.0, 0.25, 1.0]");
}

TEST(InsertChainWriteTest, HostedPluginWritesKindTypeAndStateOnly)
{
    InsertEffectState insert;
    insert.id = "fx-2";
    insert.kind = InsertEffectKind::externalPlugin;
    insert.bypassed = true;
    insert.plugin = pluginWith(48);
    insert.plugin.stateBase64 = "4.AAAAAA";

    // Kept as a value and not as a reference, because the array it is taken from is a temporary
    // that ends with this statement.
    const auto object = serializeInsertChain(InsertEffectChain { { insert } })[0];
    // No `params` key: a hosted plug-in carries its settings in the `plugin` object.
    EXPECT_EQ(keysOf(object), (std::vector<std::string> { "id", "bypassed", "kind", "type", "plugin" }));
    EXPECT_EQ(object["kind"].toString(), "externalPlugin");
    // `kind` and `type` spell the same thing differently, and the reader accepts a plug-in by
    // either of them, so neither spelling may change alone.
    EXPECT_EQ(object["type"].toString(), "external-plugin");
    EXPECT_EQ(keysOf(object["plugin"]),
              (std::vector<std::string> { "name", "descriptiveName", "formatName", "identifier", "fileOrIdentifier", "manufacturerName",
                                          "category", "version", "stateBase64", "sharedInstanceId", "padNoteMidi", "uniqueId",
                                          "deprecatedUid" }));
    // Checked before the cast below, which would also turn a fraction or a text into an integer.
    EXPECT_TRUE(object["plugin"]["padNoteMidi"].isInt());
    EXPECT_EQ(static_cast<int>(object["plugin"]["padNoteMidi"]), 48);
}

} // namespace
