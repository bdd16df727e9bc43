/*
 * Edits the metronome settings in a floating panel that works on its own copy of them. Menu
 * choices, grid clicks and double-click resets go through applyChange, which reports the new value
 * and commits it at once. A knob drag reports a value on each move but commits once, at mouse up,
 * with the settings from the start of the drag as the before value. Hit tests and drawing
 * positions come from layout(), computed on demand.
 */
#include "desktop/settings/DesktopMetronomeModal.h"

#include "desktop/controller/undo/DesktopMetronomeSettingsUndoAction.h"
#include "desktop/shell/DesktopFloatingPanelPlacement.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

namespace
{
// Indexed by knob number, in the order of knobName and knobValue: bar, quarter, eighth, sixteenth.
constexpr float defaultAccents[4] = { 1.0f, 0.82f, 0.64f, 0.5f };
// The COUNT IN menu's rows, in order.
constexpr int countInBeats[3] = { 4, 8, 0 };

juce::String percentText(float value)
{
    // Rounding instead of truncating keeps a float just under a whole percent from losing one:
    // 0.64 reads as 64%.
    return juce::String(juce::roundToInt(juce::jlimit(0.0f, 1.0f, value) * 100.0f)) + "%";
}

// TYPE and COUNT IN open below their box, right-aligned to the given point.
ui::DropdownPlacementOptions menuPlacement()
{
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    options.fixedWidth = 0;
    options.minWidth = 150;
    options.maxWidth = 280;
    options.gap = 2;
    options.cornerRadius = 6.0f;
    return options;
}
} // namespace

DesktopMetronomeModal::HeaderCloseButton::HeaderCloseButton(ui::ThemeSettings& themeSettings)
    : juce::Button("Close"), theme(themeSettings)
{
    setTooltip("Close");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

DesktopMetronomeModal::HeaderCloseButton::~HeaderCloseButton()
{
    theme.removeListener(*this);
}

DesktopMetronomeModal::DesktopMetronomeModal(ui::ThemeSettings& themeSettings)
    : theme(themeSettings), closeControl(themeSettings)
{
    setName("metronomeModal");
    // Escape runs this same handler. The panel is hidden before onClose is called, so the owner
    // already sees it closed, and the guard keeps a second call from reporting again.
    closeControl.onClick = [this] {
        if (!isVisible())
            return;
        setVisible(false);
        activeKnob = -1;
        if (onClose)
            onClose();
    };
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    addAndMakeVisible(closeControl);
    setVisible(false);
}

bool DesktopMetronomeModal::keyPressed(const juce::KeyPress& key)
{
    // Escape closes the panel as its close button does; other keys go on to the window.
    if (key != juce::KeyPress(juce::KeyPress::escapeKey) || !isVisible())
        return false;
    closeControl.onClick();
    return true;
}

DesktopMetronomeModal::~DesktopMetronomeModal()
{
    theme.removeListener(*this);
}

juce::String DesktopMetronomeModal::knobName(int knob)
{
    switch (knob)
    {
        case 0: return "1 BAR ACCENT";
        case 1: return "1/4 ACCENT";
        case 2: return "1/8 ACCENT";
        case 3: return "1/16 ACCENT";
        default: return "ACCENT";
    }
}

float DesktopMetronomeModal::knobValue(const DesktopMetronomeSettings& shown, int knob)
{
    switch (knob)
    {
        case 0: return shown.barAccent;
        case 1: return shown.quarterAccent;
        case 2: return shown.eighthAccent;
        case 3: return shown.sixteenthAccent;
        // An unknown knob reads as 0, and setKnobValue ignores it, so a stray index such as -1
        // changes nothing.
        default: return 0.0f;
    }
}

void DesktopMetronomeModal::setKnobValue(DesktopMetronomeSettings& shown, int knob, float value)
{
    switch (knob)
    {
        case 0: shown.barAccent = value; break;
        case 1: shown.quarterAccent = value; break;
        case 2: shown.eighthAccent = value; break;
        case 3: shown.sixteenthAccent = value; break;
        default: break;
    }
}

void DesktopMetronomeModal::setShownSettings(const DesktopMetronomeSettings& shown)
{
    // Does not call onSettingsChanged or onSettingsCommitted, so an owner can push a value here
    // without getting it back.
    settings = shown;
    repaint();
}

void DesktopMetronomeModal::open(juce::Rectangle<int> area)
{
    constraintArea = area;
    // Without a size yet, the panel is centred at its default size. Later openings keep the place
    // where the user left it.
    if (getWidth() < 1 || getHeight() == 0)
        setBounds(centredPanelBounds(area, defaultWidth, defaultHeight));
    // The settings may have changed while the panel was hidden, so they are read again at each
    // opening.
    if (currentSettings)
        settings = currentSettings();
    repaint();
    // The kept bounds may lie outside the area given this time.
    fitIntoConstraintArea();
    setVisible(true);
    toFront(true);
    if (isShowing())
        grabKeyboardFocus();
}

void DesktopMetronomeModal::fitIntoConstraintArea()
{
    // An empty area counts as no constraint and leaves the bounds alone.
    if (constraintArea.getWidth() > 0 && constraintArea.getHeight() > 0)
        setBounds(panelBoundsInside(getBounds(), constraintArea));
}

void DesktopMetronomeModal::setConstraintArea(juce::Rectangle<int> area)
{
    constraintArea = area;
    // While hidden the area is just stored.
    if (isVisible())
        fitIntoConstraintArea();
}

void DesktopMetronomeModal::dropDragAndHide()
{
    // Unlike the close button, this does not call onClose.
    activeKnob = -1;
    draggingWindow = false;
    setVisible(false);
}

void DesktopMetronomeModal::commitSettingsFromBefore(const DesktopMetronomeSettings& before,
                                                     const DesktopMetronomeSettings& after, const juce::String& name)
{
    // Choosing the value already in use ends here, so it makes no commit.
    if (metronomeSettingsMatch(before, after) || !onSettingsCommitted)
        return;
    onSettingsCommitted(before, after, name);
}

void DesktopMetronomeModal::applyChange(const DesktopMetronomeSettings& changed, const juce::String& name)
{
    // The old value must be copied before the assignment. The commit uses before and changed, not
    // settings, so it still holds the right pair if the callback replaces the shown settings.
    const auto before = settings;
    settings = changed;
    if (onSettingsChanged)
        onSettingsChanged(settings);
    repaint();
    commitSettingsFromBefore(before, changed, name);
}

int DesktopMetronomeModal::knobIndexAt(juce::Point<int> point) const
{
    const auto parts = layout();
    for (int i = 0; i < 4; ++i)
        if (parts.knobs[static_cast<std::size_t>(i)].contains(point))
            return i;
    return -1;
}

void DesktopMetronomeModal::showTypeMenu()
{
    if (menuOverlay == nullptr)
        return;
    std::vector<ui::DropdownMenuItem> items;
    for (int type = 0; type < 4; ++type)
    {
        ui::DropdownMenuItem item;
        // Ids are the type plus one: type 2 gets id 3, and the callback turns 3 back into 2. An id
        // outside 1 to 4 leaves the type as it was.
        item.id = type + 1;
        item.text = metronomeTypeText(type);
        item.ticked = settings.type == type;
        items.push_back(item);
    }
    const auto parts = layout();
    // The anchor is the right edge of the TYPE box, which menuPlacement aligns the menu's right
    // edge to.
    const juce::Point<int> anchor(parts.contentOrigin.x + parts.type.getWidth(),
                                  parts.contentOrigin.y + std::min(60, parts.contentHeight));
    menuOverlay->showMenuAt(*this, anchor, std::move(items), [this](int id) {
        auto changed = settings;
        if (id >= 1 && id <= 4)
            changed.type = id - 1;
        applyChange(changed, "Change METRONOME TYPE to " + metronomeTypeText(changed.type));
    }, menuPlacement());
}

void DesktopMetronomeModal::showCountInMenu()
{
    if (menuOverlay == nullptr)
        return;
    std::vector<ui::DropdownMenuItem> items;
    for (int row = 0; row < 3; ++row)
    {
        ui::DropdownMenuItem item;
        item.id = row + 1;
        item.text = metronomeCountInText(countInBeats[row]);
        item.ticked = settings.countIn == countInBeats[row];
        items.push_back(item);
    }
    const auto parts = layout();
    const juce::Point<int> anchor(parts.contentOrigin.x + parts.contentWidth,
                                  parts.contentOrigin.y + std::min(60, parts.contentHeight));
    menuOverlay->showMenuAt(*this, anchor, std::move(items), [this](int id) {
        auto changed = settings;
        // Id 3 picks countInBeats[2], which is 0.
        if (id >= 1 && id <= 3)
            changed.countIn = countInBeats[id - 1];
        applyChange(changed, "Change METRONOME COUNT IN to " + metronomeCountInText(changed.countIn));
    }, menuPlacement());
}

void DesktopMetronomeModal::resized()
{
    closeControl.setBounds(layout().closeButton);
}

void DesktopMetronomeModal::mouseDown(const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    // The top 44 pixels move the window, and this test comes first, so a press at y = 43 never
    // reaches a control below.
    if (event.y < 44)
    {
        draggingWindow = true;
        toFront(true);
        dragger.startDraggingComponent(this, event);
        return;
    }
    const auto parts = layout();
    const auto p = event.getPosition();
    if (parts.type.contains(p))
    {
        showTypeMenu();
        return;
    }
    if (parts.countIn.contains(p))
    {
        showCountInMenu();
        return;
    }
    for (std::size_t cell = 0; cell < parts.gridCells.size(); ++cell)
    {
        if (!parts.gridCells[cell].contains(p))
            continue;
        auto changed = settings;
        // Grid cells and divisions share one index, so their order must match.
        changed.division = static_cast<std::uint8_t>(divisions[cell]);
        applyChange(changed, "Change METRONOME GRID to " + metronomeDivisionText(divisions[cell]));
        return;
    }
    // This is -1 for a press beside the knobs, which makes the following drag and release do
    // nothing.
    activeKnob = knobIndexAt(p);
    if (activeKnob >= 0)
    {
        dragStartY = event.y;
        dragStartValue = knobValue(settings, activeKnob);
        // Kept whole, because mouseDrag overwrites settings while the knob moves.
        dragStartSettings = settings;
    }
}

void DesktopMetronomeModal::mouseDrag(const juce::MouseEvent& event)
{
    if (draggingWindow)
    {
        dragger.dragComponent(this, event, nullptr);
        return;
    }
    if (activeKnob < 0)
        return;
    // Moving up raises the value, and knobDragRange pixels cover the full range: from 0.5, half
    // that distance up gives 1.0. Measuring from the press, not from the previous event, avoids
    // adding up rounding errors.
    const auto value = juce::jlimit(0.0f, 1.0f,
                                    dragStartValue + static_cast<float>(dragStartY - event.y) / knobDragRange);
    setKnobValue(settings, activeKnob, value);
    if (onSettingsChanged)
        onSettingsChanged(settings);
    repaint();
}

void DesktopMetronomeModal::mouseUp(const juce::MouseEvent&)
{
    draggingWindow = false;
    if (activeKnob < 0)
        return;
    // The index is kept for the name, since activeKnob is cleared before the callback runs.
    const int knob = activeKnob;
    activeKnob = -1;
    // A click without a change commits nothing. Otherwise the name reads like "Change 1/8 ACCENT
    // to 64% for METRONOME".
    if (!metronomeSettingsMatch(settings, dragStartSettings))
        commitSettingsFromBefore(dragStartSettings, settings,
                                 "Change " + knobName(knob) + " to " + percentText(knobValue(settings, knob))
                                     + " for METRONOME");
}

void DesktopMetronomeModal::mouseDoubleClick(const juce::MouseEvent& event)
{
    const int knob = knobIndexAt(event.getPosition());
    if (knob < 0)
        return;
    auto reset = settings;
    // knobIndexAt gives 0 to 3 here, so the index is within the table: knob 1 goes back to 0.82.
    setKnobValue(reset, knob, defaultAccents[knob]);
    applyChange(reset, "Reset " + knobName(knob) + " for METRONOME");
}

} // namespace nolk::desktop
