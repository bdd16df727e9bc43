// What the header's tempo and signature steppers show, accept and step to.
#include "desktop/controller/DesktopHeaderTempoText.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using namespace nolk::desktop;

// Tempo text keeps at most two decimals and then drops what carries no value. 120.004 loses its
// third decimal and reads "120", while 90.05 keeps the zero inside the fraction and 100 keeps the
// zeros before the point.
TEST(DesktopHeaderTempoTextTest, TempoTextDropsTrailingZerosAndThePoint)
{
    const std::vector<std::pair<double, const char*>> cases {
        { 120.0, "120" }, { 97.5, "97.5" }, { 133.33, "133.33" }, { 100.0, "100" },
        { 30.0, "30" },   { 320.0, "320" }, { 120.004, "120" },   { 90.05, "90.05" },
    };
    for (const auto& [bpm, text] : cases)
        EXPECT_EQ(tempoText(bpm), text) << bpm;
}

// Text that is not a plain number gives nullopt, but a number out of range is pulled to the
// nearest limit, 30 or 320. So "500" gives 320 and ".5" gives 30, while a lone point has no digit
// and is refused. Blanks are dropped around the number only: " 97 " parses and "12 0" does not.
TEST(DesktopHeaderTempoTextTest, TypedTempoParsesOnlyDigitsWithOnePointAndIsLimited)
{
    const std::vector<std::pair<const char*, std::optional<double>>> cases {
        { "120.50", 120.5 }, { " 97 ", 97.0 },  { "500", 320.0 },      { "1", 30.0 },      { ".5", 30.0 },
        { "140.", 140.0 },   { "0", 30.0 },     { ".", std::nullopt }, { "", std::nullopt }, { "  ", std::nullopt },
        { "1.2.3", std::nullopt }, { "12a", std::nullopt }, { "-120", std::nullopt }, { "1e3", std::nullopt },
        { "12 0", std::nullopt },  { "120bpm", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseTempoText(text), expected) << '"' << text << '"';
}

// Being well formed is not enough: "12/8" and "2/4" parse as numbers but are refused, as they are
// not signatures the stepper offers. The parts are compared as numbers, so "04/4" is 4/4, and a
// numerator too large for an int must be refused, not wrapped.
TEST(DesktopHeaderTempoTextTest, TypedSignatureIgnoresBlanksAndAcceptsOnlyPlayableSignatures)
{
    using Signature = std::optional<HeaderSignature>;
    const std::vector<std::pair<const char*, Signature>> cases {
        { "6/8", HeaderSignature { 6, 8 } }, { "6 / 8", HeaderSignature { 6, 8 } }, { " 3/4 ", HeaderSignature { 3, 4 } },
        { "7/ 8", HeaderSignature { 7, 8 } }, { "04/4", HeaderSignature { 4, 4 } },
        { "12/8", std::nullopt }, { "2/4", std::nullopt }, { "6/8/2", std::nullopt }, { "/8", std::nullopt },
        { "6/", std::nullopt },   { "6", std::nullopt },   { "a/4", std::nullopt },   { "-3/4", std::nullopt },
        { "99999999999999/4", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseSignatureText(text), expected) << '"' << text << '"';
    EXPECT_EQ(signatureText(6, 8), "6/8");
}

TEST(DesktopHeaderTempoTextTest, SignatureStepsCycleThroughTheListBothWays)
{
    const std::vector<HeaderSignature> cycle { { 4, 4 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 } };
    for (std::size_t i = 0; i < cycle.size(); ++i)
    {
        EXPECT_EQ(steppedSignature(cycle[i], 1), cycle[(i + 1) % cycle.size()]) << i;
        // The size is added before the subtraction because the index is unsigned: for i = 0 this
        // is (0 + 5 - 1) % 5 = 4, the last entry.
        EXPECT_EQ(steppedSignature(cycle[i], -1), cycle[(i + cycle.size() - 1) % cycle.size()]) << i;
        EXPECT_EQ(steppedSignature(cycle[i], 5), cycle[i]) << i;
        // Six steps back are one full turn of five and one more step, so a negative count larger
        // than the list must still land inside it.
        EXPECT_EQ(steppedSignature(cycle[i], -6), cycle[(i + cycle.size() - 1) % cycle.size()]) << i;
    }
    // A signature outside the list (one loaded from a file) steps as if it were 4/4.
    EXPECT_EQ(steppedSignature({ 9, 8 }, 1), (HeaderSignature { 3, 4 }));
    // Stepping back from 4/4, the first entry, wraps to the last one.
    EXPECT_EQ(steppedSignature({ 9, 8 }, -1), (HeaderSignature { 7, 8 }));
}

} // namespace
