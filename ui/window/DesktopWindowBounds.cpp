/*
 * Turns window rectangles into settings text and back, and picks where a window opens. Parsing is
 * strict: one bad piece rejects the whole text, so a caller gets a complete rectangle or none. The
 * choice then tests that rectangle against the display areas passed in, because text that parses
 * can still name a place no display covers. Nothing here keeps state between calls.
 */
#include "ui/window/DesktopWindowBounds.h"

#include <cstdint>
#include <limits>

namespace nolk::ui
{
namespace
{
// One piece of the text: trimmed, an optional sign, then decimal digits only.
// Values outside the 32-bit range are refused rather than wrapped.
std::optional<int> parseInteger(const juce::String& piece)
{
    const auto text = piece.trim();
    auto characters = text.getCharPointer();
    bool negative = false;
    if (*characters == '+' || *characters == '-')
        negative = characters.getAndAdvance() == '-';
    // Refuses blank pieces and a lone sign, which would otherwise skip the loop and come out as 0.
    if (characters.isEmpty())
        return std::nullopt;

    // One past the largest int, so that the magnitude of -2147483648 fits. Checking it after each
    // digit also keeps long input from overflowing 64 bits.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    while (!characters.isEmpty())
    {
        const auto c = characters.getAndAdvance();
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const auto value = negative ? -magnitude : magnitude;
    // 2147483648 without a minus sign passes the loop and is refused here.
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool hasMinimumSize(juce::Rectangle<int> bounds)
{
    // Zero and negative sizes fail here too.
    return bounds.getWidth() >= desktopWindowMinimumWidth && bounds.getHeight() >= desktopWindowMinimumHeight;
}

// Edges in 64 bits: a window near the end of the 32-bit range must not wrap
// around into a display.
bool contains(juce::Rectangle<int> area, juce::Rectangle<int> bounds)
{
    const auto right = [](juce::Rectangle<int> r) { return std::int64_t(r.getX()) + r.getWidth(); };
    const auto bottom = [](juce::Rectangle<int> r) { return std::int64_t(r.getY()) + r.getHeight(); };
    // Shared edges count as inside: a 1280-wide window at x 640 ends at 1920 and still fits a
    // 1920-wide area at x 0.
    return bounds.getX() >= area.getX() && bounds.getY() >= area.getY() && right(bounds) <= right(area)
           && bottom(bounds) <= bottom(area);
}
} // namespace

juce::Rectangle<int> desktopWindowFallbackBounds()
{
    return { 80, 80, 1280, 720 };
}

juce::String serialiseDesktopWindowBounds(juce::Rectangle<int> bounds)
{
    return juce::String(bounds.getX()) + "," + juce::String(bounds.getY()) + "," + juce::String(bounds.getWidth()) + ","
           + juce::String(bounds.getHeight());
}

std::optional<juce::Rectangle<int>> parseDesktopWindowBounds(const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;
    juce::StringArray pieces;
    pieces.addTokens(text, ",", {});
    if (pieces.size() != 4)
        return std::nullopt;

    int values[4] {};
    for (int i = 0; i < 4; ++i)
    {
        const auto value = parseInteger(pieces[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    const juce::Rectangle<int> bounds(values[0], values[1], values[2], values[3]);
    if (!hasMinimumSize(bounds))
        return std::nullopt;
    return bounds;
}

bool desktopWindowBoundsAreVisible(juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& displayAreas)
{
    if (!hasMinimumSize(bounds))
        return false;
    // Areas are tried one at a time, so a window straddling two displays does not count as
    // visible.
    for (const auto& area : displayAreas)
        if (contains(area, bounds))
            return true;
    return false;
}

juce::Rectangle<int> chooseDesktopWindowBounds(const std::optional<juce::Rectangle<int>>& storedBounds,
                                               const std::vector<juce::Rectangle<int>>& displayAreas)
{
    if (storedBounds && desktopWindowBoundsAreVisible(*storedBounds, displayAreas))
        return *storedBounds;
    // The area is returned whole, without the minimum-size test.
    if (!displayAreas.empty())
        return displayAreas.front();
    return desktopWindowFallbackBounds();
}

} // namespace nolk::ui
