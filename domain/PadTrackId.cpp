/*
 * Builds a pad id from numbers, or recovers the numbers from a text. The text is the identity, so
 * it is kept even when parsing stops early and both numbers stay 0.
 */
#include "domain/PadTrackId.h"

#include <optional>
#include <string_view>
#include <utility>

namespace nolk::domain
{
namespace
{
constexpr std::string_view padTrackIdPrefix { "pad-track-" };

// Plain decimal digits only (leading zeros allowed); anything at or above 65536 is refused.
std::optional<std::uint16_t> parseNumberPart(std::string_view part)
{
    if (part.empty())
        return std::nullopt;

    std::uint32_t value = 0;

    for (const char c : part)
    {
        if (c < '0' || c > '9')
            return std::nullopt;

        value = value * 10 + static_cast<std::uint32_t>(c - '0');

        // Checking after each digit keeps the 32-bit value from overflowing however long the part
        // is; "65535" passes, "65536" does not.
        if (value >= 65536)
            return std::nullopt;
    }

    return static_cast<std::uint16_t>(value);
}
} // namespace

PadTrackId::PadTrackId(GroupId groupId, std::uint16_t padNumberToUse)
    : text(std::string(padTrackIdPrefix) + std::to_string(groupId.value) + "-" + std::to_string(padNumberToUse)),
      group(groupId.value),
      pad(padNumberToUse)
{
}

PadTrackId::PadTrackId(std::string textToUse) : text(std::move(textToUse))
{
    const std::string_view whole { text };

    if (! whole.starts_with(padTrackIdPrefix))
        return;

    const auto rest = whole.substr(padTrackIdPrefix.size());
    // The first dash splits the numbers, so "1-2-3" gives the pad part "2-3", which is refused for
    // its dash.
    const auto dash = rest.find('-');

    if (dash == std::string_view::npos)
        return;

    const auto parsedGroup = parseNumberPart(rest.substr(0, dash));
    const auto parsedPad = parseNumberPart(rest.substr(dash + 1));

    if (! parsedGroup || ! parsedPad || *parsedGroup == 0 || *parsedPad == 0)
        return;

    // Set together, so a half-parsed id never shows just one number.
    group = *parsedGroup;
    pad = *parsedPad;
}

} // namespace nolk::domain
