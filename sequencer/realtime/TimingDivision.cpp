/*
 * Looks up a division's tick length, name and swing support in one table, with a separate fallback
 * entry for values outside the enum.
 */
#include "sequencer/realtime/TimingDivision.h"

namespace nolk::sequencer
{
namespace
{
struct DivisionFacts
{
    std::int64_t ticks;
    const char* name;
    bool swing;
};

// The enum value is the index, so rows must keep its order. A triplet lasts two thirds of its
// straight note: 48 becomes 32. The last row has the ticks of 1/16 but no swing, so ticks alone
// don't identify a division.
constexpr DivisionFacts divisionFacts[] = {
    { 96, "1/4", false },  { 64, "1/4t", false }, { 48, "1/8", true },
    { 32, "1/8t", false }, { 24, "1/16", true },  { 16, "1/16t", false },
    { 12, "1/32", true },  { 8, "1/32t", false }, { 24, "NO", false },
};

constexpr DivisionFacts invalidDivision { 24, "", false };

const DivisionFacts& divisionFactsOf(TimingDivision division) noexcept
{
    return isValidTimingDivision(division) ? divisionFacts[static_cast<int>(division)] : invalidDivision;
}
} // namespace

bool isValidTimingDivision(TimingDivision division) noexcept
{
    const auto value = static_cast<std::int32_t>(division);
    // The upper bound is the last table row; a division added after it needs both changed.
    return value >= 0 && value <= static_cast<std::int32_t>(TimingDivision::NoGrid);
}

std::int64_t gridTicks(TimingDivision division) noexcept
{
    return divisionFactsOf(division).ticks;
}

const char* timingDivisionName(TimingDivision division) noexcept
{
    return divisionFactsOf(division).name;
}

bool supportsSwing(TimingDivision division) noexcept
{
    return divisionFactsOf(division).swing;
}

} // namespace nolk::sequencer
