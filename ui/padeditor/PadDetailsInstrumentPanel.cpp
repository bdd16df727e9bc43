// The panel that stands in for the waveform on instrument and MIDI pads.
#include "ui/padeditor/PadDetailsComponent.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;

// Measuring and drawing must use the same spacing, or text judged to fit could come out wider than
// its box.
constexpr float tracking = 1.0f;

// The font shrinks a pixel at a time until the text fits, down to a floor.
juce::Font fittingFont(const juce::String& text, float width, float startHeight, float minimumHeight)
{
    auto height = startHeight;
    auto font = monoFont(height, juce::Font::bold);
    // Stops at the first height that fits, or at the floor even if the text is still too wide.
    // Both callers start a whole number of pixels above their floor, so a shrinking font lands
    // exactly on it: 32 to 12 takes at most 20 steps.
    while (height > minimumHeight && desktop::spacedTextWidth(font, text, tracking) > width)
    {
        height -= 1.0f;
        font = monoFont(height, juce::Font::bold);
    }
    return font;
}
} // namespace

PadDetailsComponent::InstrumentPanel::InstrumentPanel(ThemeSettings& themeToUse)
    : juce::Button("Edit instrument"), theme(themeToUse)
{
    setTitle("Edit instrument");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Paired with the removal in the destructor; the theme is held by reference and must outlive
    // the panel.
    theme.addListener(*this);
}

PadDetailsComponent::InstrumentPanel::~InstrumentPanel()
{
    theme.removeListener(*this);
}

void PadDetailsComponent::InstrumentPanel::setInstrumentName(juce::String name, juce::String detail)
{
    name = name.trim();
    detail = detail.trim();
    if (name.isEmpty())
        name = "INSTRUMENT";
    if (detail.isEmpty())
        detail = "CLICK TO OPEN PLUGIN";
    // Compared after trimming and filling in the defaults, so repeating a blank name matches the
    // stored "INSTRUMENT" and causes no repaint.
    if (name == nameText && detail == detailText)
        return;
    nameText = name;
    detailText = detail;
    // The title is what accessibility clients read, so it has to follow the shown name.
    setTitle("Edit " + name);
    repaint();
}

void PadDetailsComponent::InstrumentPanel::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto narrow = getWidth() < 520;
    auto fill = theme.colour(Role::groupSelectorBackground);
    const auto accent = theme.colour(Role::accent);
    // The two blends stack: hovered and pressed together leave 0.90 * 0.82 of the background,
    // about 26% accent.
    if (highlighted)
        fill = fill.interpolatedWith(accent, 0.10f);
    if (down)
        fill = fill.interpolatedWith(accent, 0.18f);

    // The stroke is centred on the path, so the half-pixel inset keeps nearly all of the outline
    // inside the component's bounds.
    const juce::Rectangle<float> body(0.5f, 0.5f, std::max(0.0f, static_cast<float>(getWidth()) - 1.0f),
                                      std::max(0.0f, static_cast<float>(getHeight()) - 1.0f));
    g.setColour(fill);
    g.fillRoundedRectangle(body, 5.0f);
    g.setColour(accent.withAlpha(highlighted ? 0.72f : 0.38f));
    g.drawRoundedRectangle(body, 5.0f, 1.2f);

    const auto inset = narrow ? 16 : 24;
    const auto top = narrow ? 12 : 18;
    // At 600 px wide the box is 600 - 48 = 552 px wide and at most 44 px high. The clamps to zero
    // keep a tiny panel from producing a negative size.
    const juce::Rectangle<int> nameBox(inset, top, std::max(0, getWidth() - 2 * inset),
                                       std::max(0, std::min(getHeight() - 2 * top, narrow ? 34 : 44)));
    g.setColour(theme.colour(Role::primaryText));
    // Already as small as it goes: a name still too wide ends in an ellipsis.
    drawFittedLine(g, nameText, nameBox,
                   fittingFont(nameText, static_cast<float>(nameBox.getWidth()), narrow ? 24.0f : 32.0f, 12.0f), tracking,
                   juce::Justification::centredLeft, 1.0f);

    // Taken from the whole panel, not from the space under the name, so the detail stays in the
    // middle whatever height the name font ends up with.
    const auto detailBox = getLocalBounds().reduced(narrow ? 18 : 30);
    g.setColour(theme.colour(Role::secondaryText).withAlpha(highlighted ? 0.72f : 0.52f));
    drawCentredSpacedText(g, detailText, detailBox,
                          fittingFont(detailText, static_cast<float>(detailBox.getWidth()), narrow ? 18.0f : 25.0f,
                                      10.0f),
                          tracking);
}

} // namespace nolk::ui
