/*
 * Reads and checks the members of a tool's arguments object and throws a `ToolError` when a value
 * is missing, of the wrong kind or out of bounds. Member lookups go through `findMember`, whose
 * null result parts the optional readers, which then return a default, from the required ones,
 * which throw. Numbers are handled in a fixed order: `isNumber` settles the kind, `integerValue`
 * converts, and the caller applies its bounds. The last functions build pad labels, find a pad and
 * compare the project's generation; no state is kept here.
 */
#include "mcp/McpToolArguments.h"

#include "domain/PadTrackId.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJsonNumberCheck.h"
#include "mcp/ToolError.h"
#include "runtime/NameLengthLimit.h"
#include "runtime/ProjectSession.h"

#include <cmath>
#include <optional>

namespace nolk::mcp
{
namespace
{
using detail::isNumber;

// The pointer leads into the object's own properties, so it holds only while that object lives and
// stays unchanged. Null means no object or no such member; a member whose value is null still
// gives a pointer.
const juce::var* findMember(const juce::var& arguments, const juce::String& name)
{
    if (auto* object = arguments.getDynamicObject())
        return object->getProperties().getVarPointer(juce::Identifier(name));

    return nullptr;
}

// Truncates toward zero; a double outside the 64-bit range (or not a number at all) has no
// integer value, and converting it would be undefined.
std::optional<std::int64_t> integerValue(const juce::var& value)
{
    // Integers skip the double below, which cannot hold every whole number above 2 to the 53:
    // 9007199254740993 would turn into 9007199254740992.
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);

    // This power of two is exact as a double, while the largest 64-bit integer is not, so the
    // upper limit is tested as exclusive.
    constexpr double twoToThe63 = 9223372036854775808.0;
    const double number = static_cast<double>(value);

    // Written as a negated range so that NaN, for which both comparisons are false, ends up here
    // too.
    if (! (number >= -twoToThe63 && number < twoToThe63))
        return std::nullopt;

    return static_cast<std::int64_t>(std::trunc(number));
}
} // namespace

bool hasArgument(const juce::var& arguments, const juce::String& name)
{
    return findMember(arguments, name) != nullptr;
}

// The reference leads into the arguments, so the caller must keep them alive while using it.
const juce::var& requireProperty(const juce::var& arguments, const juce::String& name)
{
    if (const auto* member = findMember(arguments, name))
        return *member;

    throw ToolError(("Missing required argument: " + name).toStdString());
}

juce::String requireString(const juce::var& arguments, const juce::String& name)
{
    const auto& value = requireProperty(arguments, name);

    if (! value.isString())
        throw ToolError((name + " must be a string").toStdString());

    return value.toString();
}

juce::String requireName(const juce::var& arguments, const juce::String& name)
{
    auto text = requireString(arguments, name);
    // Trimming is only for measuring; the text is returned with its outer blanks.
    if (runtime::isTooLongAName(text.trim()))
        throw ToolError(runtime::nameTooLongMessage);
    return text;
}

std::int64_t requireInt(const juce::var& arguments, const juce::String& name, std::int64_t minimum,
                        std::int64_t maximum)
{
    const auto& value = requireProperty(arguments, name);

    if (! isNumber(value))
        throw ToolError((name + " must be an integer").toStdString());

    const auto integer = integerValue(value);

    // The bounds apply after truncation: with bounds 1 to 10, 10.9 becomes 10 and passes, while
    // 0.5 becomes 0 and is refused.
    if (! integer.has_value() || *integer < minimum || *integer > maximum)
        throw ToolError((name + " must be between " + juce::String(minimum) + " and " + juce::String(maximum))
                            .toStdString());

    return *integer;
}

juce::String requireOneOf(const juce::String& value, const juce::StringArray& allowed, const juce::String& name)
{
    // Only the value is lower-cased, so a literal containing a capital letter could never match. "
    // Low " matches "low" and is returned as "low".
    const auto normalised = value.trim().toLowerCase();

    for (const auto& literal : allowed)
        if (normalised == literal)
            return normalised;

    throw ToolError((name + " must be one of: " + allowed.joinIntoString(", ")).toStdString());
}

juce::String optionalString(const juce::var& arguments, const juce::String& name, const juce::String& fallback)
{
    // The fallback is for a missing member only; one that is present but null goes on to
    // `requireString` and is refused.
    if (findMember(arguments, name) == nullptr)
        return fallback;

    return requireString(arguments, name);
}

juce::String optionalOneOf(const juce::var& arguments, const juce::String& name, const juce::String& fallback,
                           const juce::StringArray& allowed)
{
    // A fallback outside `allowed` would make leaving the argument out an error.
    return requireOneOf(optionalString(arguments, name, fallback), allowed, name);
}

std::set<std::uint64_t> optionalIdSet(const juce::var& arguments, const juce::String& name)
{
    std::set<std::uint64_t> ids;
    const auto* member = findMember(arguments, name);
    if (member == nullptr)
        return ids;

    const auto* elements = member->getArray();
    if (elements == nullptr)
        throw ToolError((name + " must be an array of ids").toStdString());

    for (const auto& element : *elements)
    {
        // The kind is tested first because `juce::var` would also convert a boolean or a text to a
        // number. A wrong kind and a number beyond 64 bits both end as no value and share one
        // message.
        const auto integer = isNumber(element) ? integerValue(element) : std::nullopt;
        if (! integer.has_value())
            throw ToolError((name + " must contain integer ids").toStdString());
        // Checked after truncation, so 0.7 counts as 0 and is refused. It also keeps negative
        // numbers away from the unsigned cast below.
        if (*integer <= 0)
            throw ToolError((name + " ids must be positive").toStdString());
        if (*integer > largestToolId)
            throw ToolError((name + " ids must be at most " + juce::String(largestToolId)).toStdString());
        // [5, 5.9, 3] gives the set 3, 5.
        ids.insert(static_cast<std::uint64_t>(*integer));
    }
    return ids;
}

std::set<std::int64_t> optionalIntegerSet(const juce::var& arguments, const juce::String& name, std::int64_t minimum,
                                          std::int64_t maximum)
{
    std::set<std::int64_t> values;
    const auto* member = findMember(arguments, name);
    if (member == nullptr)
        return values;

    const auto* elements = member->getArray();
    if (elements == nullptr)
        throw ToolError((name + " must be an array of integers").toStdString());

    for (const auto& element : *elements)
    {
        // Unlike in `optionalIdSet`, the kind has its own message here, and a number beyond 64
        // bits is reported with the bounds.
        if (! isNumber(element))
            throw ToolError((name + " must contain integers").toStdString());
        const auto integer = integerValue(element);
        if (! integer.has_value() || *integer < minimum || *integer > maximum)
            throw ToolError((name + " values must be between " + juce::String(minimum) + " and "
                             + juce::String(maximum))
                                .toStdString());
        values.insert(*integer);
    }
    return values;
}

juce::String groupLabel(std::int64_t groupIndex)
{
    // Groups count from 1: 64 + 1 is the character code of "A", 64 + 2 that of "B". Letters come
    // out for 1 to 26 only.
    return "GROUP " + juce::String::charToString(static_cast<juce::juce_wchar>(64 + groupIndex));
}

juce::String padLabel(std::int64_t groupIndex, std::int64_t padIndex)
{
    return groupLabel(groupIndex) + " PAD " + juce::String(padIndex);
}

const domain::PadTrackModel& requirePad(const runtime::ProjectSession& session, std::int64_t groupIndex,
                                        std::int64_t padIndex)
{
    // Both indices are narrowed to 16 bits, so an unchecked 65537 would wrap to 1 and could name
    // another pad.
    const domain::PadTrackId id(domain::GroupId { static_cast<std::uint16_t>(groupIndex) },
                                static_cast<std::uint16_t>(padIndex));

    if (const auto* pad = session.findPadTrack(id))
        return *pad;

    throw ToolError(("No pad at groupIndex " + juce::String(groupIndex) + ", padIndex " + juce::String(padIndex))
                        .toStdString());
}

void requireFreshGeneration(const juce::var& arguments, std::int32_t currentGeneration)
{
    const auto* expected = findMember(arguments, "expectedGeneration");

    if (expected == nullptr || expected->isVoid() || expected->isUndefined())
        return;

    if (! isNumber(*expected))
        throw ToolError("expectedGeneration must be an integer");

    const auto integer = integerValue(*expected);

    // Keeping the low 32 bits lets a negative generation match in signed or unsigned form: when
    // the current one is -1, both -1 and 4294967295 are accepted.
    if (! integer.has_value()
        || static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*integer)))
               != currentGeneration)
        throw ToolError(("Stale expectedGeneration: the project is now at generation " + juce::String(currentGeneration)
                         + ". Re-read state (nolk_get_project_state) and retry.")
                            .toStdString());
}

} // namespace nolk::mcp
