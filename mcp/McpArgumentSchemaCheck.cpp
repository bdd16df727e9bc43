/*
 * Walks a schema and a JSON value side by side and returns the first mismatch as a sentence. At
 * each level the kind is tested first, then the enum, then the numeric bounds, and only then are
 * members or elements visited, each by a recursive call with a longer path. An empty text means
 * "fits" at every level, so a caller hands any other text straight up and the walk stops there.
 * Nothing is kept between calls.
 */
#include "mcp/McpArgumentSchemaCheck.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace nolk::mcp
{
namespace
{
// A double counts when it has no fraction, so 4.0 passes as an integer and 4.5 does not.
bool isWholeNumber(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return true;

    if (! value.isDouble())
        return false;

    const auto number = static_cast<double>(value);
    // Infinity equals its own truncation, so it has to be ruled out first. The limit is the
    // largest double below 2^63, so a value that passes fits in a 64-bit integer.
    return std::isfinite(number) && std::trunc(number) == number && std::abs(number) <= 9.2233720368547748e18;
}

bool isNumberValue(const juce::var& value)
{
    // Booleans are left out, and so are NaN and infinity, which compareNumbers could not order.
    return value.isInt() || value.isInt64() || (value.isDouble() && std::isfinite(static_cast<double>(value)));
}

bool hasKind(const juce::var& value, const juce::String& kind)
{
    if (kind == "object")
        return value.getDynamicObject() != nullptr;
    if (kind == "array")
        return value.isArray();
    if (kind == "string")
        return value.isString();
    if (kind == "boolean")
        return value.isBool();
    if (kind == "integer")
        return isWholeNumber(value);
    if (kind == "number")
        return isNumberValue(value);
    // A kind not listed above puts no limit on the value.
    return true;
}

juce::String withArticle(const juce::String& kind)
{
    return (kind == "object" || kind == "array" || kind == "integer" ? "an " : "a ") + kind;
}

// A bound as the handlers write it: whole numbers in plain decimal, others as printf's %g.
juce::String boundText(const juce::var& bound, bool integerKind)
{
    // An integer schema may hold its bound as a double. Without this branch 1000000.0 would read
    // "1e+06" in the message.
    if (bound.isInt() || bound.isInt64() || integerKind)
        return juce::String(static_cast<juce::int64>(bound));

    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(bound));
    return text;
}

// Numbers compared exactly: both as 64-bit integers when both are whole, else as doubles.
int compareNumbers(const juce::var& a, const juce::var& b)
{
    // Doubles cannot tell 9007199254740992 from 9007199254740993, so two integers never go through
    // them.
    if ((a.isInt() || a.isInt64()) && (b.isInt() || b.isInt64()))
    {
        const auto x = static_cast<juce::int64>(a);
        const auto y = static_cast<juce::int64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    // Mixed operands meet here, and 4 equals 4.0. A NaN would come out as equal to anything;
    // callers pass both sides through isNumberValue first.
    const auto x = static_cast<double>(a);
    const auto y = static_cast<double>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The kinds must agree before the values are compared: the text "1" does not match the number 1,
// while 2.0 matches 2.
bool sameEnumValue(const juce::var& value, const juce::var& allowed)
{
    if (allowed.isString())
        return value.isString() && value.toString() == allowed.toString();

    if (isNumberValue(allowed))
        return isNumberValue(value) && compareNumbers(value, allowed) == 0;

    if (allowed.isBool())
        return value.isBool() && static_cast<bool>(value) == static_cast<bool>(allowed);

    // An entry of any other kind, such as null or an object, matches nothing.
    return false;
}

juce::String memberPath(const juce::String& parent, const juce::String& name)
{
    return parent.isEmpty() ? name : parent + "." + name;
}

class SchemaCheck
{
public:
    juce::String check(const juce::var& schema, const juce::var& value, const juce::String& path)
    {
        auto* rules = schema.getDynamicObject();

        // A schema that is not an object has no rules, so every value fits it.
        if (rules == nullptr)
            return {};

        const auto kind = rules->getProperty("type").toString();

        // Ends the check on a wrong kind, so a text given for a number is reported as such and not
        // as a bound or enum error. The path is empty only for the arguments as a whole.
        if (kind.isNotEmpty() && ! hasKind(value, kind))
            return (path.isEmpty() ? juce::String("Tool arguments") : path) + " must be " + withArticle(kind);

        if (const auto* allowed = rules->getProperty("enum").getArray())
        {
            bool found = false;
            juce::StringArray names;

            for (const auto& entry : *allowed)
            {
                // The loop runs on after a match because the names gathered here form the complete
                // list in the message.
                found = found || sameEnumValue(value, entry);
                names.add(entry.toString());
            }

            if (! found)
                return path + " must be one of: " + names.joinIntoString(", ");
        }

        // Chosen by the value's own kind, so bounds also apply under a schema without "type".
        if (isNumberValue(value))
            if (auto violation = checkBounds(*rules, value, path, kind == "integer"); violation.isNotEmpty())
                return violation;

        if (value.getDynamicObject() != nullptr)
            return checkObject(*rules, *value.getDynamicObject(), path);

        if (const auto* elements = value.getArray())
            return checkArray(*rules, *elements, path);

        return {};
    }

private:
    juce::String checkBounds(juce::DynamicObject& rules, const juce::var& value, const juce::String& path, bool integerKind)
    {
        // An absent bound comes back as a void var, which isNumberValue rejects, so it is never
        // compared.
        const auto minimum = rules.getProperty("minimum");
        const auto maximum = rules.getProperty("maximum");
        const bool hasMinimum = isNumberValue(minimum);
        const bool hasMaximum = isNumberValue(maximum);
        const bool belowMinimum = hasMinimum && compareNumbers(value, minimum) < 0;
        const bool aboveMaximum = hasMaximum && compareNumbers(value, maximum) > 0;

        if (! belowMinimum && ! aboveMaximum)
            return {};

        // Names both bounds whichever one was broken: 150 against 0 and 100 gives "must be between
        // 0 and 100".
        if (hasMinimum && hasMaximum)
            return path + " must be between " + boundText(minimum, integerKind) + " and " + boundText(maximum, integerKind);

        // Exactly one bound exists here, and it is the broken one.
        return hasMinimum ? path + " must be at least " + boundText(minimum, integerKind)
                          : path + " must be at most " + boundText(maximum, integerKind);
    }

    juce::String checkObject(juce::DynamicObject& rules, juce::DynamicObject& object, const juce::String& path)
    {
        const auto properties = rules.getProperty("properties");
        auto* declared = properties.getDynamicObject();
        const auto additional = rules.getProperty("additionalProperties");

        // Unknown members first: a misspelt optional member would otherwise go unnoticed.
        if (additional.isBool() && ! static_cast<bool>(additional))
        {
            // All unknown members are collected before answering, so one reply names every
            // misspelling in this object.
            juce::StringArray unknown;

            for (const auto& member : object.getProperties())
                if (declared == nullptr || ! declared->hasProperty(member.name))
                    unknown.add(memberPath(path, member.name.toString()));

            if (unknown.size() == 1)
                return "Unknown argument: " + unknown[0];
            if (! unknown.isEmpty())
                return "Unknown arguments: " + unknown.joinIntoString(", ");
        }

        // Tests presence only. A required member given as null passes here and fails later on its
        // kind, if its schema names one.
        if (const auto* required = rules.getProperty("required").getArray())
            for (const auto& name : *required)
                if (! object.hasProperty(juce::Identifier(name.toString())))
                    return "Missing required argument: " + memberPath(path, name.toString());

        if (declared == nullptr)
            return {};

        // Goes through the members given, in their own order, so absent optional ones are skipped
        // and that order decides which violation is reported first. A member without a declared
        // schema is passed over.
        for (const auto& member : object.getProperties())
            if (const auto* memberSchema = declared->getProperties().getVarPointer(member.name))
                if (auto violation = check(*memberSchema, member.value, memberPath(path, member.name.toString()));
                    violation.isNotEmpty())
                    return violation;

        return {};
    }

    juce::String checkArray(juce::DynamicObject& rules, const juce::Array<juce::var>& elements, const juce::String& path)
    {
        const auto minItems = rules.getProperty("minItems");
        const auto maxItems = rules.getProperty("maxItems");

        if (isNumberValue(minItems) && elements.size() < static_cast<int>(minItems))
            return path + " must have at least " + minItems.toString() + " items";

        if (isNumberValue(maxItems) && elements.size() > static_cast<int>(maxItems))
            return path + " must have at most " + maxItems.toString() + " items";

        const auto items = rules.getProperty("items");

        // Only a single schema object for all elements is applied; without one the elements go
        // unchecked.
        if (items.getDynamicObject() == nullptr)
            return {};

        // The index joins the path before the descent: element 2 of "points" becomes "points[2]",
        // and its member "beat" is then reported as "points[2].beat".
        for (int index = 0; index < elements.size(); ++index)
            if (auto violation = check(items, elements.getReference(index), path + "[" + juce::String(index) + "]");
                violation.isNotEmpty())
                return violation;

        return {};
    }
};
} // namespace

juce::String firstSchemaViolation(const juce::var& schema, const juce::var& arguments)
{
    return SchemaCheck().check(schema, arguments, {});
}

} // namespace nolk::mcp
