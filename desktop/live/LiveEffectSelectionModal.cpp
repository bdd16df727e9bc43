/*
 * Shows a dimmed layer with a centred panel that lists the live effects, and reports the one
 * clicked. The caller first sets the slot and its current type, then calls rebuildRows, which
 * creates one button per descriptor. A click on a row reports the slot and type through
 * onEffectChosen and closes; the close button or a click outside the panel closes without a
 * choice. Closing hides the layer and takes it out of its host but does not destroy it, so it can
 * be opened again.
 */
#include "desktop/live/LiveEffectSelectionModal.h"

#include "desktop/live/LiveFittedText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
using Role = ui::ThemeColourRole;
using audio::live::LiveEffectType;

constexpr int rowCount = audio::live::liveEffectTypeCount;
constexpr int panelInset = 16;
} // namespace

// --- One row ----------------------------------------------------------------------------------

DesktopLiveWorkspace::EffectSelectionModal::EffectRow::EffectRow(ui::ThemeSettings& themeToUse,
                                                                 const audio::live::LiveEffectDescriptor& descriptor,
                                                                 bool isSelected)
    : juce::Button(descriptor.name), theme(themeToUse), effect(descriptor), selected(isSelected)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void DesktopLiveWorkspace::EffectSelectionModal::EffectRow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto accent = theme.colour(Role::accent);
    const auto primary = theme.colour(Role::primaryText);
    auto base = selected ? accent : theme.colour(Role::modalBackground).interpolatedWith(primary, 0.035f);
    // A press tints any row, while hovering tints just the unselected ones, so the selected row
    // keeps its plain accent colour under the mouse.
    if (down)
        base = base.interpolatedWith(primary, 0.14f);
    else if (highlighted && !selected)
        base = base.interpolatedWith(accent, 0.12f);

    const int w = getWidth();
    const int h = getHeight();
    const juce::Rectangle<float> box { 1.0f, 1.0f, static_cast<float>(std::max(w - 2, 0)),
                                       static_cast<float>(std::max(h - 2, 0)) };
    g.setColour(base.withAlpha(highlighted || down || selected ? 0.92f : 0.66f));
    g.fillRoundedRectangle(box, 5.0f);
    g.setColour(selected ? accent : theme.colour(Role::modalBorder).withAlpha(highlighted || down ? 0.82f : 0.48f));
    g.drawRoundedRectangle(box, 5.0f, 1.0f);

    const auto contrast = accent.contrasting(0.84f);
    const int textWidth = std::max(w - 24, 0);
    const int textHeight = std::max(h - 14, 0);
    // In a row 44 high the text area is 30: the name takes 18 and the axis labels the remaining
    // 12. In a lower row the axis labels lose their height first.
    const int nameHeight = std::min(textHeight, 18);
    g.setColour(selected ? contrast : primary);
    drawLiveLeftSpacedText(g, effect.name, { 12, 7, textWidth, nameHeight }, monoFont(12.0f, juce::Font::bold));
    g.setColour(selected ? contrast : theme.colour(Role::desktopWorkspaceSecondaryText));
    drawLiveLeftSpacedText(g, juce::String("X: ") + effect.xLabel + "   Y: " + effect.yLabel,
                           { 12, 7 + nameHeight, textWidth, textHeight - nameHeight }, monoFont(9.5f, juce::Font::bold));
    if (selected)
    {
        // The word is shrunk if needed to stay within the row's text width.
        const auto font = fittedSpacedFont(monoFont(9.5f, juce::Font::bold), "SELECTED", static_cast<float>(textWidth), 0.76f);
        g.setColour(contrast);
        drawRightSpacedText(g, "SELECTED", { 12, 12, textWidth, std::max(h - 24, 0) }, font, 1.0f);
    }
}

// --- The chooser ------------------------------------------------------------------------------

DesktopLiveWorkspace::EffectSelectionModal::EffectSelectionModal(ui::ThemeSettings& themeToUse)
    : theme(themeToUse), closer(themeToUse)
{
    setVisible(false);
    // The false means that the viewport does not own the component, which is a member here and
    // must not be deleted by it.
    list.setViewedComponent(&rowsComponent, false);
    list.setScrollBarsShown(true, false, true, false);
    list.setScrollBarThickness(14);
    list.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    const auto meter = theme.colour(Role::meterActive);
    list.getVerticalScrollBar().setColour(juce::ScrollBar::trackColourId, meter.withAlpha(0.22f));
    list.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, meter);
    list.getVerticalScrollBar().setColour(juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(list);
    addAndMakeVisible(closer);
    closer.onClick = [this] { close(); };
}

DesktopLiveWorkspace::EffectSelectionModal::~EffectSelectionModal()
{
    // Detaches the rows' component first, so the viewport holds no pointer to it while the members
    // are being destroyed.
    list.setViewedComponent(nullptr, false);
}

// Just stores the values. Rows that already exist keep their old mark until rebuildRows is called.
void DesktopLiveWorkspace::EffectSelectionModal::setSlot(int slotIndex, LiveEffectType current)
{
    slot = slotIndex;
    currentType = current;
}

juce::String DesktopLiveWorkspace::EffectSelectionModal::title() const
{
    // Slots count from 0 but pads are named from 1, so slot 0 gives "PAD 1 EFFECT".
    return "PAD " + juce::String(slot + 1) + " EFFECT";
}

void DesktopLiveWorkspace::EffectSelectionModal::close()
{
    setVisible(false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
}

void DesktopLiveWorkspace::EffectSelectionModal::rebuildRows()
{
    // This destroys the row buttons, so rebuildRows must not be called from onEffectChosen, which
    // runs inside a row's own click.
    rows.clear();
    rowsComponent.removeAllChildren();
    for (const auto& descriptor : audio::live::getLiveEffectDescriptors())
    {
        auto row = std::make_unique<EffectRow>(theme, descriptor, descriptor.type == currentType);
        const auto type = descriptor.type;
        row->onClick = [this, type] {
            // The choice is reported before closing. close() leaves the rows alive, so the button
            // whose click is being handled still exists when the handler returns.
            if (onEffectChosen)
                onEffectChosen(slot, type);
            close();
        };
        // The parent holds a plain pointer and the rows vector owns the button, so the row is
        // added before ownership moves away.
        rowsComponent.addAndMakeVisible(*row);
        rows.push_back(std::move(row));
    }
    // New rows have no bounds until the layout runs, and the chooser's own size may not have
    // changed.
    resized();
}

void DesktopLiveWorkspace::EffectSelectionModal::mouseDown(const juce::MouseEvent& event)
{
    // Clicks on the list and the close button go to those components, so what arrives here is a
    // click on the dimmed layer or on the panel's bare area.
    if (!panel.contains(event.getPosition()))
        close();
}

void DesktopLiveWorkspace::EffectSelectionModal::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    // The limits of 41 keep the panel at least 1 pixel in size after the 40 are taken off. At 800
    // by 700, w is 510 and h is 600, so the panel is 470 by 560 at (165, 70).
    const int w = std::clamp(W, 41, 510);
    const int h = std::clamp(H, 41, 600);
    panel = { (W - (w - 40)) / 2, (H - (h - 40)) / 2, w - 40, h - 40 };

    // The inner area is the panel less 16 on each side: 438 by 528 in that example. The title band
    // takes 40 and the gap 10, which leaves the list 478 high.
    const int innerWidth = std::max(w - 72, 0);
    const int innerHeight = std::max(h - 72, 0);
    const int titleBand = std::min(innerHeight, 40);
    const int gap = std::min(innerHeight - titleBand, 10);
    closer.setBounds(panel.getX() + panelInset + innerWidth - std::min(innerWidth, 40), panel.getY() + panelInset,
                     std::min(innerWidth, 40), titleBand);
    list.setBounds(panel.getX() + panelInset, panel.getY() + panelInset + titleBand + gap, innerWidth,
                   innerHeight - titleBand - gap);

    const int rowWidth = std::max(w - 72, 13) - 12;
    // The content is at least as high as the list, so a few rows still fill the view. The lower
    // limit in rowWidth keeps the width at 1 or more.
    rowsComponent.setSize(rowWidth, std::max(rowCount * rowPitch, list.getHeight()));
    // Rows are placed by index times rowPitch, the same rule the page uses to scroll to the
    // current effect; change both together.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds(0, static_cast<int>(i) * rowPitch + 3, rowWidth, 44);
}

void DesktopLiveWorkspace::EffectSelectionModal::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(Role::appBackground).withAlpha(0.82f));
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(panel.toFloat(), 8.0f);
    g.setColour(theme.colour(Role::modalBorder));
    // The half-pixel offset centres the one-pixel outline on whole pixels, which keeps it sharp.
    g.drawRoundedRectangle({ static_cast<float>(panel.getX()) + 0.5f, static_cast<float>(panel.getY()) + 0.5f,
                             static_cast<float>(std::max(panel.getWidth() - 1, 0)),
                             static_cast<float>(std::max(panel.getHeight() - 1, 0)) },
                           8.0f, 1.0f);
    g.setColour(theme.colour(Role::primaryText));
    drawLiveLeftSpacedText(g, title(),
                           { panel.getX() + 20, panel.getY() + 16, std::max(panel.getWidth() - 40, 0),
                             std::min(std::max(panel.getHeight() - 32, 0), 32) },
                           monoFont(15.0f, juce::Font::bold));
}

} // namespace nolk::desktop
