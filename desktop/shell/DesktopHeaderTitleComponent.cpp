/*
 * Paints the brand, the version and the project title on one line, measuring text with the same
 * fonts and tracking that draw it. The setters store a text and ask for a repaint. paint() places
 * brand and version from the left, projectTitleArea() finds the space after them, and
 * shownProjectTitle() fits the title into that space.
 */
#include "desktop/shell/DesktopHeaderTitleComponent.h"

#include "platform/UnicodeText.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
constexpr float tracking = 1.0f;
// Below this width paint() leaves the project title out altogether.
constexpr int minimumTitleWidth = 25;
// How the controller marks unsaved changes at the title's end: kept in view however long the name.
constexpr const char* unsavedMark = " *";

juce::Font brandFont()
{
    return monoFont(20.0f, juce::Font::bold);
}

juce::Font versionFont()
{
    return monoFont(11.0f, juce::Font::bold);
}
} // namespace

DesktopHeaderTitleComponent::DesktopHeaderTitleComponent(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    // Presses pass through to the header behind, so the window can be dragged by its title as
    // well.
    setInterceptsMouseClicks(false, false);
    theme.addListener(*this);
}

DesktopHeaderTitleComponent::~DesktopHeaderTitleComponent()
{
    theme.removeListener(*this);
}

void DesktopHeaderTitleComponent::setVersionText(const juce::String& text)
{
    version = text;
    repaint();
}

void DesktopHeaderTitleComponent::setProjectTitle(const juce::String& text)
{
    // Setting the same title again costs no repaint.
    if (title == text)
        return;
    title = text;
    repaint();
}

int DesktopHeaderTitleComponent::brandWidth() const
{
    // Rounded up, so that a fractional text width does not leave the box a little too narrow.
    return static_cast<int>(std::ceil(spacedTextWidth(brandFont(), brand, tracking)));
}

int DesktopHeaderTitleComponent::versionWidth() const
{
    return static_cast<int>(std::ceil(spacedTextWidth(versionFont(), version, tracking)));
}

juce::Rectangle<int> DesktopHeaderTitleComponent::projectTitleArea() const
{
    const int width = getWidth();
    const int b = brandWidth();
    int start = 0;
    if (version.isNotEmpty())
        start = std::min(width, b + versionWidth() + 30);
    else
        start = std::min(width, b + 18);
    return { start, 0, std::max(0, width - start), getHeight() };
}

void DesktopHeaderTitleComponent::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    if (width == 0 || height == 0)
        return;

    const int b = brandWidth();
    g.setColour(theme.colour(ThemeColourRole::headerTitleText));
    if (version.isNotEmpty())
    {
        const int v = versionWidth();
        // The same sum as in projectTitleArea(); the two must change together or the title will
        // overlap the version or drift from it.
        const int block = std::min(width, b + v + 30);
        // The brand is served first: with the widths 80 and 50 in a component 100 wide it gets 88
        // and the version the last 12.
        const int brandBox = std::min(block, b + 8);
        drawLeftSpacedText(g, brand, { 0, 0, brandBox, height }, brandFont(), tracking);
        g.setColour(theme.colour(ThemeColourRole::headerSecondaryText));
        drawLeftSpacedText(g, version, { brandBox, 0, std::min(block - brandBox, v + 12), height }, versionFont(),
                           tracking);
    }
    else
    {
        drawLeftSpacedText(g, brand, { 0, 0, std::min(width, b + 18), height }, brandFont(), tracking);
    }

    const auto titleArea = projectTitleArea();
    if (title.isNotEmpty() && titleArea.getWidth() >= minimumTitleWidth)
    {
        const auto shown = shownProjectTitle();
        g.setColour(theme.colour(ThemeColourRole::accent));
        drawLeftSpacedText(g, shown.text, titleArea, shown.font, tracking);
    }
}

ui::FittedLine DesktopHeaderTitleComponent::shownProjectTitle() const
{
    const juce::String mark(unsavedMark);
    // "Song *" splits into the name "Song" and the mark, which is handed over separately so that
    // cutting the name cannot remove it. A title that is only the mark counts as a name, since the
    // length must be greater.
    const auto marked = title.length() > mark.length() && title.endsWith(mark);
    const auto name = platform::upperCaseText(marked ? title.dropLastCharacters(mark.length()) : title);
    // The title keeps the header's size: a name too long is cut rather than shrunk.
    return ui::fitLineKeepingStart(monoFont(12.0f, juce::Font::bold), name, marked ? mark : juce::String(),
                                   projectTitleArea().getWidth(), tracking, 1.0f);
}

} // namespace nolk::desktop
