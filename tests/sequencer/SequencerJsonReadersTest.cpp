/*
 * Checks how ids, ticks, numbers and texts are read out of juce::var values, mostly through tables
 * of expected results. One table sends the same value through four readers, so their differing
 * rules can be compared row by row: what one accepts, another may replace with its fallback. The
 * remaining tests cover the next-id counter, member lookup on objects and non-objects, and the
 * round trip from the write helpers back through the readers.
 */
#include "sequencer/SequencerJsonReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace nolk::sequencer;

namespace
{
// Doubles hold integers without gaps up to this magnitude. 2^53+1 has no double of its own, so
// 2^53 is the last value accepted as an id or a tick.
constexpr std::int64_t twoPow53 = std::int64_t { 1 } << 53;

juce::var objectVar()
{
    // The var shares ownership of the reference-counted object, so nothing here has to delete it.
    return juce::var(new juce::DynamicObject());
}

juce::var arrayVar()
{
    return juce::var(juce::Array<juce::var> { 1, 2 });
}

// What each reader makes of one value, well-formed or hostile. The parser gives
// 18446744073709551615 as the 64-bit integer -1 and numbers past 1e308 as infinity; the
// values are built directly so that the framework's own parsing stays out of the test.
struct ReaderCase
{
    const char* name;
    juce::var value;
    // 0 stands for "no usable id". Fractions are cut off, so 1.9 gives 1, while 0.5 becomes 0 and
    // thus counts as unusable.
    std::uint64_t id;
    // Text, bools, void, objects and arrays give the fallback. Numbers beyond 2^53 in either
    // direction give nullopt instead, so a caller can tell a bad tick from an absent one.
    std::optional<std::int64_t> tick; // with fallback 7
    // Accepts 32-bit int vars alone: the double 5.0 and a 64-bit -1 both give the fallback,
    // although their values would fit.
    int int32;                        // with fallback 7
    // Takes 32-bit ints and doubles, and lets infinity through unchanged; 64-bit ints give the
    // fallback.
    double real;                      // with fallback 7.0; NaN stands for "NaN passed through"
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

std::vector<ReaderCase> readerCases()
{
    return {
        { "int 5", 5, 5, 5, 5, 5.0 },
        { "int 0", 0, 0, 0, 0, 0.0 },
        { "int -1", -1, 0, -1, -1, -1.0 },
        { "int max", std::numeric_limits<int>::max(), 2147483647u, 2147483647, std::numeric_limits<int>::max(), 2147483647.0 },
        { "int64 2^53", juce::var(static_cast<juce::int64>(twoPow53)), static_cast<std::uint64_t>(twoPow53), twoPow53, 7, 7.0 },
        { "int64 2^53+1", juce::var(static_cast<juce::int64>(twoPow53 + 1)), 0, std::nullopt, 7, 7.0 },
        { "int64 -2^53", juce::var(static_cast<juce::int64>(-twoPow53)), 0, -twoPow53, 7, 7.0 },
        { "int64 -2^53-1", juce::var(static_cast<juce::int64>(-twoPow53 - 1)), 0, std::nullopt, 7, 7.0 },
        { "18446744073709551615 (int64 -1)", juce::var(static_cast<juce::int64>(-1)), 0, -1, 7, 7.0 },
        { "int64 max", juce::var(std::numeric_limits<juce::int64>::max()), 0, std::nullopt, 7, 7.0 },
        { "int64 min", juce::var(std::numeric_limits<juce::int64>::min()), 0, std::nullopt, 7, 7.0 },
        { "double 5.0", 5.0, 5, 5, 7, 5.0 },
        { "double 100.0", 100.0, 100, 100, 7, 100.0 },
        { "double 1.9", 1.9, 1, 1, 7, 1.9 },
        { "double 0.5", 0.5, 0, 0, 7, 0.5 },
        { "double -0.5", -0.5, 0, 0, 7, -0.5 },
        { "double -1", -1.0, 0, -1, 7, -1.0 },
        { "double -2.7", -2.7, 0, -2, 7, -2.7 },
        { "double 2^53", static_cast<double>(twoPow53), static_cast<std::uint64_t>(twoPow53), twoPow53, 7, static_cast<double>(twoPow53) },
        { "double 2^53+2", static_cast<double>(twoPow53) + 2.0, 0, std::nullopt, 7, static_cast<double>(twoPow53) + 2.0 },
        { "double 1e19", 1e19, 0, std::nullopt, 7, 1e19 },
        { "double 1e300", 1e300, 0, std::nullopt, 7, 1e300 },
        { "double -1e300", -1e300, 0, std::nullopt, 7, -1e300 },
        { "infinity", infinity, 0, std::nullopt, 7, infinity },
        { "-infinity", -infinity, 0, std::nullopt, 7, -infinity },
        { "NaN", nan, 0, std::nullopt, 7, nan },
        { "text \"5\"", "5", 0, 7, 7, 7.0 },
        { "bool true", true, 0, 7, 7, 7.0 },
        { "void", juce::var(), 0, 7, 7, 7.0 },
        { "object", objectVar(), 0, 7, 7, 7.0 },
        { "array", arrayVar(), 0, 7, 7, 7.0 },
    };
}

TEST(SequencerJsonReadersTest, EveryReaderOverWellFormedAndHostileValues)
{
    for (const auto& c : readerCases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readJsonId(c.value), c.id);
        EXPECT_EQ(readJsonTick(c.value, 7), c.tick);
        EXPECT_EQ(readJsonInt32(c.value, 7), c.int32);

        const auto real = readJsonReal(c.value, 7.0);
        // NaN compares unequal even to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(real));
        else
            EXPECT_EQ(real, c.real);
    }
}

TEST(SequencerJsonReadersTest, CountersNeverEndBelowTheLoadedIdsNorWrap)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        std::uint64_t highestLoadedId;
        // The larger of the stored counter and highestLoadedId + 1: with 7 loaded, stored 1 gives
        // 8 and stored 20 stays 20. At UINT64_MAX the addition would wrap to 0, so the result
        // stays at the maximum.
        std::uint64_t expected;
    };
    const Case cases[] = {
        { "missing, nothing loaded", juce::var(), 0, 1 },
        { "stored below the loaded ids", 1, 7, 8 },
        { "stored above the loaded ids", 20.0, 7, 20 },
        { "stored equal to the highest id", 7, 7, 8 },
        { "-1", -1, 3, 4 },
        { "18446744073709551615 (int64 -1)", juce::var(static_cast<juce::int64>(-1)), 3, 4 },
        { "1e300", 1e300, 3, 4 },
        { "NaN", nan, 0, 1 },
        { "2^53 loaded", juce::var(static_cast<juce::int64>(twoPow53)), static_cast<std::uint64_t>(twoPow53),
          static_cast<std::uint64_t>(twoPow53) + 1 },
        { "highest id at the top of the range", 5, UINT64_MAX, UINT64_MAX },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto counter = readJsonIdCounter(c.stored, c.highestLoadedId);
        EXPECT_EQ(counter, c.expected);
        // 0 means "no usable id" to readJsonId, so a counter of 0 would hand out an id that cannot
        // be read back.
        EXPECT_NE(counter, 0u);
    }
}

TEST(SequencerJsonReadersTest, TextsAndMembers)
{
    EXPECT_EQ(readJsonText("Kick"), "Kick");
    // Numbers are turned into text, whereas a bool gives the empty string.
    EXPECT_EQ(readJsonText(42), "42");
    EXPECT_EQ(readJsonText(juce::var()), "");
    EXPECT_EQ(readJsonText(true), "");
    EXPECT_EQ(readJsonText(objectVar()), "");
    EXPECT_EQ(readJsonText(arrayVar()), "");

    auto object = objectVar();
    object.getDynamicObject()->setProperty("list", arrayVar());
    object.getDynamicObject()->setProperty("number", 3);
    EXPECT_EQ(static_cast<int>(jsonMember(object, "number")), 3);
    EXPECT_TRUE(jsonMember(object, "missing").isVoid());
    EXPECT_TRUE(jsonMember(arrayVar(), "number").isVoid());
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(jsonArrayMember(object, "list"), nullptr);
    EXPECT_EQ(jsonArrayMember(object, "list")->size(), 2);
    EXPECT_EQ(jsonArrayMember(object, "number"), nullptr);
    EXPECT_EQ(jsonArrayMember(juce::var("text"), "list"), nullptr);
}

TEST(SequencerJsonReadersTest, WrittenIdsAndTicksReadBackExactly)
{
    for (const std::uint64_t id : { std::uint64_t { 1 }, std::uint64_t { 123456789 }, static_cast<std::uint64_t>(twoPow53) })
    {
        // The type matters as well as the value: a double is expected even for an id that would
        // fit an int.
        EXPECT_TRUE(jsonIdValue(id).isDouble());
        EXPECT_EQ(readJsonId(jsonIdValue(id)), id);
    }
    for (const std::int64_t tick : { std::int64_t { 0 }, std::int64_t { -385 }, std::int64_t { 16777216 }, twoPow53 })
    {
        EXPECT_TRUE(jsonTickValue(tick).isDouble());
        EXPECT_EQ(readJsonTick(jsonTickValue(tick), 7), tick);
    }
}
} // namespace
