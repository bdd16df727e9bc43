/*
 * Compares the lookups for insert effect types with expected tables written out by hand. One table
 * covers ids, display names, assignability and neutral values, and another covers the parameter
 * slots; a cross-check ties them together, since the default of the first slot must equal the
 * neutral value. Values without an enumerator are tested too, because the lookups must answer for
 * them as well. The last suite judges when the first parameter leaves an effect neutral, including
 * values outside 0 to 1 and NaN.
 */
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace nolk::domain;

namespace
{
// The cast does not check that an enumerator exists, which is how the tests obtain unknown types
// such as 25.
InsertEffectType typeOf(int value)
{
    return static_cast<InsertEffectType>(value);
}

// The last field is the first-parameter value at which the effect counts as neutral.
struct TypeRow
{
    int value;
    std::string_view id;
    std::string_view displayName;
    bool assignable;
    float neutral;
};

// The array size is fixed at 20, but a missing row would still compile: it would be filled with
// zeros and an empty id, and then fail the lookups.
constexpr std::array<TypeRow, 20> typeRows { {
    { 0, "pitch", "Pitch", false, 0.5f },
    { 1, "reverb", "Reverb", true, 0.0f },
    { 2, "delay", "Delay", true, 0.0f },
    { 3, "filter-low-pass", "Filter Low Pass", true, 1.0f },
    { 4, "filter-band-pass", "Filter Band Pass", true, 0.0f },
    { 5, "ring-mod", "Ring Mod", true, 0.0f },
    { 6, "comp", "Comp", true, 0.0f },
    { 7, "limit", "Limit", true, 0.0f },
    { 8, "eq-low", "EQ L", true, 0.5f },
    { 9, "eq-mid", "EQ M", true, 0.5f },
    { 10, "eq-high", "EQ H", true, 0.5f },
    { 11, "pitch-free", "Pitch Free", false, 0.5f },
    { 12, "time-stretch", "TimeStretch", false, 0.5f },
    { 13, "filter-high-pass", "Filter High Pass", true, 0.0f },
    { 14, "flanger", "Flanger", true, 0.0f },
    { 15, "phaser", "Phaser", true, 0.0f },
    { 16, "tape-delay", "Tape Delay", true, 0.0f },
    { 17, "vinyl-sim", "Vinyl Sim", true, 0.0f },
    { 18, "stutter", "Stutter", false, 0.0f },
    { 19, "drum-compressor", "Drum Compressor", true, 0.55f },
} };

// Ids are checked in both directions, from type to id and back. Since each id must return its own
// type, two types cannot share one.
TEST(InsertEffectTypeTest, TableRowsMatchEveryLookup)
{
    for (const auto& row : typeRows)
    {
        SCOPED_TRACE(row.value);
        const auto type = typeOf(row.value);
        EXPECT_EQ(insertEffectTypeId(type), row.id);
        EXPECT_EQ(insertEffectDisplayName(type), row.displayName);
        EXPECT_EQ(isAssignableInsertEffectType(type), row.assignable);
        EXPECT_EQ(neutralInsertEffectControl(type), row.neutral);
        EXPECT_EQ(insertEffectTypeFromId(row.id), type);
        // Links two separate lookups: the drum compressor, for example, must give 0.55 both as its
        // neutral value and as the default of its first slot.
        EXPECT_EQ(insertEffectParamLayout(type).slots[0].defaultValue, row.neutral)
            << "the first slot starts neutral";
    }
}

// The order does not follow the numeric values, so it has to be listed in full. The 16 entries are
// the rows marked assignable above; pitch, pitch-free, time-stretch and stutter are absent.
TEST(InsertEffectTypeTest, ChooserOrderIsFixed)
{
    std::vector<int> values;
    for (const auto type : assignableInsertEffectTypes())
        values.push_back(static_cast<int>(type));

    EXPECT_EQ(values, (std::vector<int> { 3, 13, 4, 8, 9, 10, 6, 19, 7, 2, 16, 14, 15, 1, 5, 17 }));
    // Two calls must return the same address, so a caller may keep the reference.
    EXPECT_EQ(&assignableInsertEffectTypes(), &assignableInsertEffectTypes()) << "static data, not a fresh copy";
}

TEST(InsertEffectTypeTest, IdLookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(insertEffectTypeFromId("tape-delay"), InsertEffectType::tapeDelay);

    for (const std::string_view refused : { "Tape-delay", "TAPE-DELAY", "tape-delay ", " tape-delay", "tape", "" })
        EXPECT_FALSE(insertEffectTypeFromId(refused).has_value()) << '"' << refused << '"';

    // The explicit length of 11 makes the null character part of the view; without it the view
    // would end after ten characters and match.
    EXPECT_FALSE(insertEffectTypeFromId(std::string_view { "tape-delay\0", 11 }).has_value());
}

// Starts with 20, the first value after the last known type. The fallbacks differ by lookup: id
// and display name become those of delay, while the layout is a single "Amount" slot and not the
// three slots of delay. Turning an unknown type into its id and back therefore yields delay.
TEST(InsertEffectTypeTest, UnknownValuesFallBackToDelayAndOneAmountSlot)
{
    for (const int value : { 20, 25, 255 })
    {
        SCOPED_TRACE(value);
        const auto type = typeOf(value);
        EXPECT_EQ(insertEffectTypeId(type), "delay");
        EXPECT_EQ(insertEffectDisplayName(type), "Delay");
        EXPECT_FALSE(isAssignableInsertEffectType(type));
        EXPECT_EQ(neutralInsertEffectControl(type), 0.0f);

        const auto layout = insertEffectParamLayout(type);
        EXPECT_EQ(layout.count, 1);
        EXPECT_EQ(layout.slots[0].name, "Amount");
        EXPECT_EQ(layout.slots[0].defaultValue, 0.0f);
        EXPECT_EQ(defaultInsertEffectParams(type), (std::array<float, 5> {}));
    }
}

// Both vectors must have the same length, because the test uses the number of names to decide how
// far to read the defaults.
struct LayoutRow
{
    InsertEffectType type;
    std::vector<std::string_view> names;
    std::vector<float> defaults;
};

TEST(InsertEffectParamLayoutTest, NamesDefaultsAndUnusedSlots)
{
    const std::vector<LayoutRow> rows {
        { InsertEffectType::pitch, { "Amount" }, { 0.5f } },
        { InsertEffectType::reverb, { "Mix", "Size", "Damping", "Width" }, { 0.0f, 0.5f, 0.45f, 1.0f } },
        { InsertEffectType::delay, { "Mix", "Time", "Feedback" }, { 0.0f, 0.5f, 0.4f } },
        { InsertEffectType::filterLowPass, { "Cutoff", "Resonance", "Drive" }, { 1.0f, 0.0f, 0.0f } },
        { InsertEffectType::filterBandPass, { "Cutoff", "Resonance" }, { 0.0f, 0.0f } },
        { InsertEffectType::ringMod, { "Freq", "Mix" }, { 0.0f, 0.5f } },
        { InsertEffectType::comp, { "Threshold", "Ratio", "Attack", "Release", "Gain" }, { 0.0f, 0.3f, 0.2f, 0.3f, 0.0f } },
        { InsertEffectType::limit, { "Ceiling", "Release", "Gain" }, { 0.0f, 0.32f, 0.0f } },
        { InsertEffectType::eqLow, { "Gain", "Freq", "Q" }, { 0.5f, 0.5f, 0.24f } },
        { InsertEffectType::eqMid, { "Gain", "Freq", "Q" }, { 0.5f, 0.5f, 0.29f } },
        { InsertEffectType::eqHigh, { "Gain", "Freq", "Q" }, { 0.5f, 0.5f, 0.24f } },
        { InsertEffectType::pitchFree, { "Amount" }, { 0.5f } },
        { InsertEffectType::timeStretch, { "Amount" }, { 0.5f } },
        { InsertEffectType::filterHighPass, { "Cutoff", "Resonance" }, { 0.0f, 0.0f } },
        { InsertEffectType::flanger, { "Amount", "Mix" }, { 0.0f, 0.5f } },
        { InsertEffectType::phaser, { "Amount", "Mix" }, { 0.0f, 0.5f } },
        { InsertEffectType::tapeDelay, { "Mix", "Time", "Feedback", "Tone", "Flutter" }, { 0.0f, 0.45f, 0.45f, 0.5f, 0.35f } },
        { InsertEffectType::vinylSim, { "Amount", "Noise", "Wow", "Tone" }, { 0.0f, 0.5f, 0.4f, 0.5f } },
        { InsertEffectType::stutter, { "Amount" }, { 0.0f } },
        { InsertEffectType::drumCompressor, { "Threshold", "Ratio", "Attack", "Release", "Gain" },
          { 0.55f, 0.1f, 0.22f, 0.42f, 0.35f } },
    };
    // Guards against a forgotten row, which the loop below could not notice.
    ASSERT_EQ(rows.size(), 20u);

    for (const auto& row : rows)
    {
        SCOPED_TRACE(insertEffectTypeId(row.type));
        const auto layout = insertEffectParamLayout(row.type);
        const auto defaults = defaultInsertEffectParams(row.type);
        // An assertion, not an expectation, so a wrong slot count ends the test before the slots
        // are compared.
        ASSERT_EQ(layout.count, static_cast<int>(row.names.size()));

        // Goes through all five slots, not just the used ones. For delay, slots 3 and 4 must have
        // an empty name and a default of 0.0, and the separate defaults array must agree.
        for (std::size_t slot = 0; slot < 5; ++slot)
        {
            const bool used = slot < row.names.size();
            EXPECT_EQ(layout.slots[slot].name, used ? row.names[slot] : std::string_view {}) << slot;
            EXPECT_EQ(layout.slots[slot].defaultValue, used ? row.defaults[slot] : 0.0f) << slot;
            EXPECT_EQ(defaults[slot], used ? row.defaults[slot] : 0.0f) << slot;
        }
    }
}

// As in other parameterised suites, the name must be unique and made of letters and digits,
// because it ends up in the test name.
struct NeutralCase
{
    std::string name;
    InsertEffectType type;
    float value;
    bool neutral;
};

class NeutralControlTest : public testing::TestWithParam<NeutralCase> {};

// The value is passed straight in, without an insert or a clamp before it, so the function itself
// has to cope with -1.0, 1.5 and NaN.
TEST_P(NeutralControlTest, JudgesTheFirstParameter)
{
    const auto& c = GetParam();
    EXPECT_EQ(isNeutralInsertEffectControl(c.type, c.value), c.neutral);
}

using nolk::domain::test::floatNan;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    NeutralControlTest,
    testing::Values(NeutralCase { "reverbZero", InsertEffectType::reverb, 0.0f, true },
                    NeutralCase { "reverbJustAboveZero", InsertEffectType::reverb, 0.00009f, true },
                    NeutralCase { "reverbAudible", InsertEffectType::reverb, 0.0002f, false },
                    NeutralCase { "reverbNegative", InsertEffectType::reverb, -1.0f, true },
                    NeutralCase { "reverbAboveOne", InsertEffectType::reverb, 1.5f, false },
                    NeutralCase { "lowPassOpen", InsertEffectType::filterLowPass, 1.0f, true },
                    NeutralCase { "lowPassNearlyOpen", InsertEffectType::filterLowPass, 0.99995f, true },
                    NeutralCase { "lowPassAboveOne", InsertEffectType::filterLowPass, 1.5f, true },
                    NeutralCase { "lowPassNegative", InsertEffectType::filterLowPass, -1.0f, false },
                    NeutralCase { "lowPassClosing", InsertEffectType::filterLowPass, 0.9998f, false },
                    NeutralCase { "eqCentre", InsertEffectType::eqMid, 0.5f, true },
                    NeutralCase { "eqJustOffCentre", InsertEffectType::eqLow, 0.50005f, true },
                    NeutralCase { "eqBoosted", InsertEffectType::eqHigh, 0.5002f, false },
                    NeutralCase { "eqZero", InsertEffectType::eqHigh, 0.0f, false },
                    NeutralCase { "pitchCentre", InsertEffectType::pitch, 0.5f, true },
                    NeutralCase { "timeStretchCentre", InsertEffectType::timeStretch, 0.5f, true },
                    NeutralCase { "drumCompressorDefault", InsertEffectType::drumCompressor, 0.55f, true },
                    NeutralCase { "drumCompressorZero", InsertEffectType::drumCompressor, 0.0f, false },
                    NeutralCase { "highPassZero", InsertEffectType::filterHighPass, 0.0f, true },
                    NeutralCase { "unknownTypeZero", typeOf(25), 0.0f, true },
                    NeutralCase { "unknownTypeHalf", typeOf(25), 0.5f, false },
                    NeutralCase { "reverbNaN", InsertEffectType::reverb, floatNan, false },
                    NeutralCase { "lowPassNaN", InsertEffectType::filterLowPass, floatNan, false },
                    NeutralCase { "eqNaN", InsertEffectType::eqMid, floatNan, false }),
    [] (const auto& testInfo) { return testInfo.param.name; });
} // namespace
