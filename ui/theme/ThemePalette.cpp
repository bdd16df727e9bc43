/*
 * Keeps one colour per role behind a single range check and converts colours to and from hex text.
 * Reads and writes both go through indexOf, so a role cast from a stray integer cannot index past
 * the array.
 */
#include "ui/theme/ThemePalette.h"

namespace nolk::ui
{

int ThemePalette::indexOf(ThemeColourRole role) noexcept
{
    const auto index = static_cast<int>(role);
    return index >= 0 && index < themeColourRoleCount ? index : themeColourRoleCount;
}

juce::Colour ThemePalette::colour(ThemeColourRole role) const noexcept
{
    const auto index = indexOf(role);
    return index < themeColourRoleCount ? colours[static_cast<size_t>(index)] : juce::Colour();
}

void ThemePalette::setColour(ThemeColourRole role, juce::Colour colour) noexcept
{
    const auto index = indexOf(role);
    if (index < themeColourRoleCount)
        colours[static_cast<size_t>(index)] = colour;
}

void ThemePalette::resetToModernDefaults()
{
    *this = modernDefaults();
}

bool ThemePalette::equals(const ThemePalette& other) const noexcept
{
    for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i].getARGB() != other.colours[i].getARGB())
            return false;
    return true;
}

juce::String ThemePalette::colourToPersistentString(juce::Colour colour)
{
    // toHexString drops leading zeros, so the padding restores them: 0x0010161A gives "10161a",
    // then "0010161A".
    return juce::String::toHexString(static_cast<juce::int64>(colour.getARGB())).paddedLeft('0', 8).toUpperCase();
}

juce::String ThemePalette::colourToDisplayHex(juce::Colour colour)
{
    // Skips the two alpha digits: "FF22D3C5" becomes "#22D3C5".
    return "#" + colourToPersistentString(colour).substring(2);
}

bool ThemePalette::parsePersistentColour(const juce::String& text, juce::Colour& colour)
{
    auto digits = text.trim();
    if (digits.startsWithChar('#'))
        digits = digits.substring(1);
    if ((digits.length() != 6 && digits.length() != 8) || !digits.containsOnly("0123456789abcdefABCDEF"))
        return false;

    // At most eight digits are left here, so the value fits 32 bits. "22D3C5" reads as 0x0022D3C5,
    // fully transparent, until the alpha is filled in below.
    auto argb = static_cast<juce::uint32>(digits.getHexValue64());
    if (digits.length() == 6)
        argb |= 0xFF000000u;
    colour = juce::Colour(argb);
    return true;
}

} // namespace nolk::ui
