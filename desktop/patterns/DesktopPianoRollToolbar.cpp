/*
 * Turns clicks into callbacks and lays out two variants of one tool row. The constructor's mode
 * decides which buttons exist; the MIDI clip mode also has grid and zoom steppers, which are not
 * components but rectangles computed in resized(), drawn in paint() and hit-tested in mouseUp().
 * The owner sets the public texts and selectedTool, then calls refreshButtons() to bring the
 * buttons up to date. The two value texts are read only in paint(), so changing them needs a
 * repaint.
 */
#include "desktop/patterns/DesktopPianoRollToolbar.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopPianoRollToolbar::DesktopPianoRollToolbar(ui::ThemeSettings& themeToUse, Mode modeToUse)
    : theme(themeToUse), mode(modeToUse)
{
    theme.addListener(*this);
    // The order of these calls is the order of the buttons from left to right, since resized()
    // walks the list as it was filled.
    if (mode == Mode::MidiClip)
        addButton(ButtonId::Back, "BACK");
    addButton(ButtonId::Draw, "DRAW");
    addButton(ButtonId::Erase, "ERASE");
    addButton(ButtonId::Select, "SELECT");
    addButton(ButtonId::Move, "MOVE");
    addButton(ButtonId::Length, "LENGTH");
    if (mode == Mode::Pattern)
    {
        addButton(ButtonId::Zoom, "ZOOM");
        addButton(ButtonId::PadBank, "1-8");
    }
    refreshButtons();
}

DesktopPianoRollToolbar::~DesktopPianoRollToolbar()
{
    theme.removeListener(*this);
}

void DesktopPianoRollToolbar::addButton(ButtonId id, const char* text)
{
    auto button = std::make_unique<DesktopStepsFunctionButton>(theme, text);
    button->onClick = [this, id] { handleButton(id); };
    addAndMakeVisible(*button);
    buttons.push_back({ id, std::move(button) });
}

// Returns null for a button the mode does not have, such as Back in Pattern mode. The toolbar
// keeps ownership of the button.
DesktopStepsFunctionButton* DesktopPianoRollToolbar::findButton(ButtonId id) const
{
    for (const auto& entry : buttons)
        if (entry.id == id)
            return entry.button.get();
    return nullptr;
}

void DesktopPianoRollToolbar::handleButton(ButtonId id)
{
    switch (id)
    {
        case ButtonId::Back:
            if (onBack)
                onBack();
            break;
        case ButtonId::Zoom:
            if (onZoomClicked)
                onZoomClicked();
            break;
        case ButtonId::PadBank:
            if (onPadBankClicked)
                onPadBankClicked();
            break;
        default:
            // Button values 1 to 5 stand for tool values 0 to 4, so Length (5) is sent as tool
            // value 4. Reordering ButtonId or Tool breaks this and the matching test in
            // refreshButtons().
            if (onToolSelected)
                onToolSelected(static_cast<Tool>(static_cast<int>(id) - 1));
            break;
    }
}

void DesktopPianoRollToolbar::refreshButtons()
{
    for (auto& entry : buttons)
    {
        auto& button = *entry.button;
        bool active = false;
        if (entry.id == ButtonId::Zoom)
            button.setButtonText(zoomButtonText);
        else if (entry.id == ButtonId::PadBank)
            button.setButtonText(padBankButtonText);
        else if (entry.id != ButtonId::Back)
            active = static_cast<int>(selectedTool) == static_cast<int>(entry.id) - 1;
        // Repaints only the buttons whose state flips, normally the old tool and the new one.
        // Back, Zoom and PadBank are never shown as active.
        if (button.toggledOn != active)
        {
            button.toggledOn = active;
            button.repaint();
        }
    }
}

bool DesktopPianoRollToolbar::gridCanStep(int direction) const
{
    // Without a canStepGrid callback, both directions count as possible.
    return !canStepGrid || canStepGrid(direction);
}

float DesktopPianoRollToolbar::gridControlAlpha(int direction) const
{
    return gridCanStep(direction) ? 1.0f : 0.34f;
}

void DesktopPianoRollToolbar::resized()
{
    auto area = getLocalBounds();
    if (mode == Mode::MidiClip)
    {
        area = { area.getX() + 12, area.getY() + 6, std::max(0, area.getWidth() - 24),
                 std::max(0, area.getHeight() - 12) };
        // Pieces come off the right edge, so the zoom plus ends outermost and the grid label
        // innermost. In a bar 800 wide, 776 remain after the inset and the cuts take 292, which
        // leaves 484 for the buttons. When space runs out, the later pieces get zero width and can
        // no longer be hit.
        const auto cut = [&area](int wanted) { return area.removeFromRight(std::min(area.getWidth(), wanted)); };
        zoomPlus = cut(38);
        zoomMinus = cut(38);
        zoomLabel = cut(52);
        cut(12);
        gridPlus = cut(38);
        gridMinus = cut(38);
        gridLabel = cut(64);
        cut(12);
    }
    const int count = std::max(1, static_cast<int>(buttons.size()));
    const int widest = mode == Mode::Pattern ? 132 : 76;
    // With those 484 pixels and six buttons, (484 - 30) / 6 gives 75, just under the cap of 76.
    // The lower bound of 1 keeps the width positive when the gaps alone exceed the space.
    const int width = std::clamp((area.getWidth() - 6 * (count - 1)) / count, 1, widest);
    for (auto& entry : buttons)
    {
        entry.button->setBounds(area.removeFromLeft(std::min(area.getWidth(), width)));
        area.removeFromLeft(std::min(area.getWidth(), 6));
    }
}

void DesktopPianoRollToolbar::drawUnderlineControl(juce::Graphics& g, juce::Rectangle<int> area, const char* text,
                                                   bool enabled) const
{
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorBackground));
    g.fillRect(area);
    if (area.getHeight() > 0)
    {
        g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorSelectedText).withAlpha(0.16f));
        g.fillRect(area.getX(), area.getBottom() - 1, area.getWidth(), 1);
    }
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorText).withAlpha(enabled ? 1.0f : 0.34f));
    drawCentredSpacedText(g, text,
                          { area.getX() + 2, area.getY(), std::max(0, area.getWidth() - 4),
                            std::max(0, area.getHeight() - 1) },
                          monoFont(15.0f, juce::Font::bold), 1.0f);
}

void DesktopPianoRollToolbar::paint(juce::Graphics& g)
{
    // In Pattern mode the stepper rectangles stay empty, so there is nothing to draw here or to
    // hit in mouseUp().
    if (mode != Mode::MidiClip)
        return;
    g.fillAll(theme.colour(ui::ThemeColourRole::timelineToolbarBackground));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineToolbarBorder));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);

    const auto font = monoFont(10.0f, juce::Font::bold);
    const auto valueColour = theme.colour(ui::ThemeColourRole::secondaryText).withAlpha(0.72f);
    g.setColour(valueColour);
    drawCentredSpacedText(g, gridValueText, gridLabel, font, 1.0f);
    drawUnderlineControl(g, gridMinus, "-", gridCanStep(-1));
    drawUnderlineControl(g, gridPlus, "+", gridCanStep(+1));
    g.setColour(valueColour);
    drawCentredSpacedText(g, zoomValueText, zoomLabel, font, 1.0f);
    drawUnderlineControl(g, zoomMinus, "-", true);
    drawUnderlineControl(g, zoomPlus, "+", true);
}

void DesktopPianoRollToolbar::mouseUp(const juce::MouseEvent& event)
{
    if (mode != Mode::MidiClip)
        return;
    const auto point = event.getPosition();
    if (zoomMinus.contains(point) || zoomPlus.contains(point))
    {
        if (onZoomStep)
            onZoomStep(zoomMinus.contains(point) ? -1 : +1);
        return;
    }
    if (gridMinus.contains(point) || gridPlus.contains(point))
    {
        const int direction = gridMinus.contains(point) ? -1 : +1;
        // A step that is not possible is dropped here as well; the dimmed text alone would not
        // stop the click.
        if (onGridStep && gridCanStep(direction))
            onGridStep(direction);
    }
}

} // namespace nolk::desktop
