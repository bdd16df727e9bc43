/*
 * Turns loosely typed JSON values into ids, ticks, numbers and texts, and writes ids and ticks
 * back. The number readers look at the type a value is stored as and do not parse strings; ids and
 * ticks are then checked against their range before they are accepted. An id or tick within range
 * that a writer here produced reads back unchanged.
 */
#include "sequencer/SequencerJsonReaders.h"

#include <cmath>

namespace nolk::sequencer
{
namespace
{

bool isWholeNumberInRange(std::int64_t value, std::int64_t lowest, std::int64_t highest) noexcept
{
    return value >= lowest && value <= highest;
}

// The whole part of a finite double within [lowest, highest]; the range test comes before
// the conversion, which would be undefined for a value out of range.
std::optional<std::int64_t> truncatedInRange(double value, std::int64_t lowest, std::int64_t highest) noexcept
{
    if (! std::isfinite(value))
        return std::nullopt;

    // Truncating before the range test decides the edge cases: as an id, 0.5 becomes 0 and is
    // refused, while 3.9 becomes 3. Both limits used here are exact as doubles, so the comparison
    // loses nothing.
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(lowest) || whole > static_cast<double>(highest))
        return std::nullopt;

    return static_cast<std::int64_t>(whole);
}
} // namespace

bool isJsonObject(const juce::var& value) noexcept
{
    return value.getDynamicObject() != nullptr;
}

juce::var jsonMember(const juce::var& object, const juce::Identifier& key)
{
    if (auto* dynamicObject = object.getDynamicObject())
        return dynamicObject->getProperty(key);

    return {};
}

// The pointer leads into the object itself and holds only as long as that object lives and its
// members are not changed.
const juce::Array<juce::var>* jsonArrayMember(const juce::var& object, const juce::Identifier& key)
{
    auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr)
        return nullptr;

    const auto* member = dynamicObject->getProperties().getVarPointer(key);
    return member != nullptr ? member->getArray() : nullptr;
}

std::uint64_t readJsonId(const juce::var& value) noexcept
{
    // Stays empty for a text, a boolean or a missing value, which then reads as 0 like a number
    // out of range.
    std::optional<std::int64_t> id;
    if (value.isInt() || value.isInt64())
    {
        const auto whole = static_cast<juce::int64>(value);
        if (isWholeNumberInRange(whole, 1, largestExactJsonInteger))
            id = whole;
    }
    else if (value.isDouble())
    {
        id = truncatedInRange(static_cast<double>(value), 1, largestExactJsonInteger);
    }

    return id.has_value() ? static_cast<std::uint64_t>(*id) : 0;
}

std::uint64_t readJsonIdCounter(const juce::var& value, std::uint64_t highestLoadedId) noexcept
{
    const auto stored = readJsonId(value);
    // With a highest loaded id of 9, a stored 5 gives 10 and a stored 12 stays 12. With nothing
    // stored and nothing loaded the counter is 1.
    const auto counter = stored != 0 ? stored : std::uint64_t { 1 };
    // Marks come from ids the readers accepted, so this cannot wrap; the guard keeps it so
    // even for a caller passing something else.
    if (highestLoadedId >= counter)
        return highestLoadedId < UINT64_MAX ? highestLoadedId + 1 : highestLoadedId;

    return counter;
}

std::optional<std::int64_t> readJsonTick(const juce::var& value, std::int64_t fallback) noexcept
{
    if (value.isInt() || value.isInt64())
    {
        const auto whole = static_cast<juce::int64>(value);
        // Larger integers would fit the type, but jsonTickValue writes a double and could not give
        // them back exactly.
        if (! isWholeNumberInRange(whole, -largestExactJsonInteger, largestExactJsonInteger))
            return std::nullopt;

        return whole;
    }

    if (value.isDouble())
        return truncatedInRange(static_cast<double>(value), -largestExactJsonInteger, largestExactJsonInteger);

    return fallback;
}

std::optional<int> readJsonInt32(const juce::var& value) noexcept
{
    if (value.isInt())
        return static_cast<int>(value);

    return std::nullopt;
}

int readJsonInt32(const juce::var& value, int fallback) noexcept
{
    return readJsonInt32(value).value_or(fallback);
}

double readJsonReal(const juce::var& value, double fallback) noexcept
{
    if (value.isDouble() || value.isInt())
        return static_cast<double>(value);

    return fallback;
}

juce::String readJsonText(const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();

    return {};
}

juce::var jsonIdValue(std::uint64_t id)
{
    return static_cast<double>(id);
}

juce::var jsonTickValue(std::int64_t tick)
{
    return static_cast<double>(tick);
}

juce::var idArray(const std::vector<std::uint64_t>& ids)
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated(static_cast<int>(ids.size()));
    for (const auto id : ids)
        array.add(jsonIdValue(id));
    return array;
}

} // namespace nolk::sequencer
