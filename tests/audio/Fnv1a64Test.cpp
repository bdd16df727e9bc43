/*
 * Checks a 64-bit FNV-1a hash against known values, then checks that feeding text in pieces gives
 * the same result as hashing it at once, and that a caller may choose the start value.
 */
#include "audio/waveform/Fnv1a64.h"

#include <gtest/gtest.h>

#include <string>

namespace nolk::audio
{
namespace
{

TEST(Fnv1a64Test, MatchesTheReferenceValues)
{
    struct Case
    {
        std::string text;
        std::uint64_t expected;
    };
    const Case cases[] = {
        { "", 0xcbf29ce484222325ull },
        { "a", 0xaf63dc4c8601ec8cull },
        { "foobar", 0x85944171f73967e8ull },
    };

    for (const auto& testCase : cases)
        EXPECT_EQ(Fnv1a64::of(testCase.text), testCase.expected) << '"' << testCase.text << '"';
}

TEST(Fnv1a64Test, HashingInPiecesEqualsHashingAtOnce)
{
    Fnv1a64 pieces;
    pieces.add("foo", 3);
    // An empty piece between the two must leave the state unchanged.
    pieces.add("", 0);
    pieces.add("bar", 3);
    EXPECT_EQ(pieces.value(), Fnv1a64::of("foobar"));
}

TEST(Fnv1a64Test, AStartValueTakesThePlaceOfTheOffsetBasis)
{
    EXPECT_EQ(Fnv1a64(42u).value(), 42u);
    // From zero, the xor with 'a' gives 0x61 itself, so one multiplication remains.
    Fnv1a64 fromZero(0u);
    fromZero.add("a", 1);
    EXPECT_EQ(fromZero.value(), 0x61000000a4d3ull); // 0x61 x prime
}

} // namespace
} // namespace nolk::audio
