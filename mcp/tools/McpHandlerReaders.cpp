/*
 * Reads tool arguments in two styles: the require functions throw a ToolError that names the
 * argument, while the optional ones fall back to an empty string or 0. The plugin reader builds on
 * the optional ones: it fills a descriptor from the caller's object, checks it, and then looks it
 * up in a list of host plugins, which enabledScannedPluginDescriptors can make from the scanned
 * rows.
 */
#include "mcp/tools/McpHandlerReaders.h"

#include "mcp/McpJsonNumberCheck.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nolk::mcp
{
namespace
{
using detail::isNumber;

std::string textOf(const juce::var& object, const char* name)
{
    return optionalObjectString(object, name).toStdString();
}
} // namespace

bool requireBool(const juce::var& arguments, const juce::String& name)
{
    const auto& value = requireProperty(arguments, name);

    // Strict on type: the number 1 or the text "true" is refused, not converted.
    if (! value.isBool())
        throw ToolError((name + " must be a boolean").toStdString());

    return static_cast<bool>(value);
}

// The %g format keeps six significant digits and drops trailing zeros, so 384 prints as "384" and
// 1000000 as "1e+06".
juce::String formatReaderBound(double bound)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", bound);
    return text;
}

double requireDouble(const juce::var& arguments, const juce::String& name, double minimum, double maximum)
{
    const auto& value = requireProperty(arguments, name);

    if (! isNumber(value))
        throw ToolError((name + " must be a number").toStdString());

    const auto number = static_cast<double>(value);

    // Both limits are allowed values. The condition is a negated in-range test because NaN fails
    // these comparisons and is refused here, while testing for below minimum or above maximum
    // would let it through.
    if (! (number >= minimum && number <= maximum))
        throw ToolError(
            (name + " must be between " + formatReaderBound(minimum) + " and " + formatReaderBound(maximum))
                .toStdString());

    return number;
}

juce::String optionalObjectString(const juce::var& object, const juce::String& name)
{
    // A value that is not an object, a missing member and a member of another type all end in the
    // empty string, so the caller cannot tell them apart.
    if (auto* dynamicObject = object.getDynamicObject())
        if (const auto* member = dynamicObject->getProperties().getVarPointer(juce::Identifier(name)))
            if (member->isString())
                return member->toString();

    return {};
}

// A real 0 looks the same as a missing or non-numeric member. Fractions are cut toward zero and
// large numbers held at the limits: 2.9 gives 2, -2.9 gives -2, and 3000000000 gives 2147483647.
std::int32_t optionalObjectInt(const juce::var& object, const juce::String& name)
{
    auto* dynamicObject = object.getDynamicObject();
    if (dynamicObject == nullptr)
        return 0;

    const auto* member = dynamicObject->getProperties().getVarPointer(juce::Identifier(name));
    if (member == nullptr || ! isNumber(*member))
        return 0;

    if (member->isInt())
        return static_cast<int>(*member);

    // A 64-bit or fractional number is held to the 32-bit range before the conversion, which
    // would otherwise be undefined.
    const auto number = member->isInt64() ? static_cast<double>(static_cast<juce::int64>(*member))
                                          : std::trunc(static_cast<double>(*member));
    // std::clamp would hand NaN back unchanged, and converting that to an integer is undefined.
    if (std::isnan(number))
        return 0;

    return static_cast<std::int32_t>(std::clamp(number, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

juce::File requireAbsolutePath(const juce::var& arguments, const juce::String& name)
{
    // Trimmed first, so a leading space does not make an absolute path look relative.
    const auto path = requireString(arguments, name).trim();

    // Only a path from the root: the framework would also expand "~", and a relative path would
    // resolve against whatever folder the application happened to start in.
    if (! path.startsWithChar(juce::File::getSeparatorChar()))
        throw ToolError((name + " must be an absolute path").toStdString());

    // Just the form of the path is checked; whether anything exists there is left to the caller.
    return juce::File(path);
}

domain::ExternalPluginInsertState
    requireExternalPluginObject(const juce::var& arguments,
                                const std::vector<domain::ExternalPluginInsertState>& hostPlugins)
{
    const auto& object = requireProperty(arguments, "plugin");

    if (object.getDynamicObject() == nullptr)
        throw ToolError("plugin must be an external plugin descriptor object");

    domain::ExternalPluginInsertState named;
    named.name = textOf(object, "name");
    named.descriptiveName = textOf(object, "descriptiveName");
    named.formatName = textOf(object, "formatName");
    named.identifier = textOf(object, "identifier");
    named.fileOrIdentifier = textOf(object, "fileOrIdentifier");
    named.manufacturerName = textOf(object, "manufacturerName");
    named.category = textOf(object, "category");
    named.version = textOf(object, "version");
    named.stateBase64 = textOf(object, "stateBase64");
    named.sharedInstanceId = textOf(object, "sharedInstanceId");
    const auto note = optionalObjectInt(object, "padNoteMidi");
    // 0 counts as not given and becomes 60; other notes are held to 36 through 96, so 20 becomes
    // 36 and 120 becomes 96.
    named.padNoteMidi = note == 0 ? 60 : std::clamp(note, 36, 96);
    named.uniqueId = optionalObjectInt(object, "uniqueId");
    named.deprecatedUid = optionalObjectInt(object, "deprecatedUid");

    if (! named.isValid())
        throw ToolError("plugin must contain a valid external plugin descriptor");

    // The binary the host loads comes from its own scan, never from the agent's
    // "fileOrIdentifier".
    const auto known = std::find_if(hostPlugins.begin(), hostPlugins.end(), [&](const auto& plugin) {
        // The identifier alone decides the match; a differing name or version does not matter.
        return plugin.identifier == named.identifier;
    });
    if (known == hostPlugins.end())
        throw ToolError("plugin must name a scanned, enabled plugin: " + named.identifier);

    // The host's entry is the base, and just the state, the shared instance id and the pad note
    // come from the caller. A uniqueId or category sent along does not reach the result.
    auto descriptor = *known;
    descriptor.stateBase64 = named.stateBase64;
    descriptor.sharedInstanceId = named.sharedInstanceId;
    descriptor.padNoteMidi = named.padNoteMidi;
    return descriptor;
}

// Disabled rows are left out, so requireExternalPluginObject refuses those plugins when given this
// list. Descriptor fields not copied here, such as version, keep their defaults.
std::vector<domain::ExternalPluginInsertState>
    enabledScannedPluginDescriptors(const std::vector<desktop::McpExternalPluginListItem>& rows)
{
    std::vector<domain::ExternalPluginInsertState> descriptors;

    for (const auto& row : rows)
    {
        if (! row.enabled)
            continue;

        domain::ExternalPluginInsertState descriptor;
        descriptor.identifier = row.identifier.toStdString();
        descriptor.name = row.name.toStdString();
        descriptor.formatName = row.format.toStdString();
        descriptor.manufacturerName = row.manufacturer.toStdString();
        descriptor.category = row.category.toStdString();
        descriptor.fileOrIdentifier = row.fileOrIdentifier.toStdString();
        descriptors.push_back(std::move(descriptor));
    }
    return descriptors;
}

} // namespace nolk::mcp
