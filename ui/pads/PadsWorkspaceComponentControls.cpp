// The page's mode control row: the handler of its four buttons, their labels, visibility and
// enabled states in the desktop and compact layouts, and the compact layouts' mode menu.
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/pads/PadsWorkspaceComponentButtons.h"

#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "domain/ProjectModel.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>
#include <array>

namespace nolk::ui
{

namespace
{

// Menu item ids are this base plus the PadMode value, so the five modes take 6000 to 6004 and the
// menu callback can subtract the base to get the mode back.
constexpr int firstModeMenuId = 6000;

// Either kind of instrument source counts; the mode menu uses this to disable slices for such a
// pad.
bool isInstrumentPad(const domain::PadTrackModel& pad)
{
    return pad.state() == domain::PadSourceKind::instrumentPlugin || pad.state() == domain::PadSourceKind::midiInstrument;
}

} // namespace

// --- Control row -------------------------------------------------------------------------------------------

void PadsWorkspaceComponent::handleModeControlButton(int index)
{
    // Later branches test only index <= 1 or index == 2, so without this check an index of -1 in
    // notes mode would raise the octave.
    if (index < 0 || index > 3)
        return;
    switch (currentMode)
    {
        case PadMode::notes:
            if (index <= 1)
            {
                // Button 0 steps down and button 1 steps up, held within 0 to 6: at 6 another step
                // up stays at 6. The page's value is changed first, then pushed to the grid, then
                // the buttons are refreshed so that one greys out at the limit.
                notesOctave = std::clamp(notesOctave + (index == 0 ? -1 : 1), 0, 6);
                padGrid.setNotesOctave(notesOctave);
                refreshNotesControls();
            }
            return;
        case PadMode::chords:
            if (index <= 1)
            {
                // This is an offset around zero, from -2 to 2, unlike the absolute octave of notes
                // mode. The enabled tests in both refresh methods use the same limits and must
                // change with them.
                chordsOctaveOffset = std::clamp(chordsOctaveOffset + (index == 0 ? -1 : 1), -2, 2);
                padGrid.setChordsOctaveOffset(chordsOctaveOffset);
                refreshNotesControls();
            }
            else
            {
                stepCurrentChordsKey(index == 2 ? -1 : 1);
            }
            return;
        case PadMode::slices:
            // Pages count from 1, so stepping back stops at page 1. Stepping forward goes through
            // stepCurrentSlicePage instead of changing the page here.
            if (index == 0 && slicePage > 1)
            {
                --slicePage;
                padGrid.setSlicePage(slicePage);
                refreshNotesControls();
            }
            else if (index == 1)
            {
                stepCurrentSlicePage(1);
            }
            return;
        case PadMode::levels:
            return;
        case PadMode::pads:
            // Only pads mode leaves the switch; its four buttons then act as group tabs.
            break;
    }
    const auto& groups = session.getProject().groups();
    // With two groups, index 2 or 3 selects nothing.
    if (static_cast<std::size_t>(index) < groups.size())
        session.selectGroup(groups[static_cast<std::size_t>(index)].id());
}

// Brings the mode row, the compact selector and the control row in line with currentMode and
// padModeMenuOpen. Call it after either of them changes.
void PadsWorkspaceComponent::refreshPadModeControls()
{
    for (auto& button : padModeButtons)
        button->setSelectedFlag(button->mode == currentMode);
    // The selector may not exist. When it does, its arrow and its selected bar both follow whether
    // the menu is open.
    if (padModeSelectorButton != nullptr)
    {
        padModeSelectorButton->setLabel(padModeLabel(currentMode) + " "
                                        + juce::String::fromUTF8(padModeMenuOpen ? "\xe2\x8c\x83" : "\xe2\x8c\x84"));
        padModeSelectorButton->setSelectedFlag(padModeMenuOpen);
    }
    refreshNotesControls();
}

// Despite its name this serves every mode: it refreshes the whole control row for the current
// layout, and the handlers above call it after each octave or slice page change.
void PadsWorkspaceComponent::refreshNotesControls()
{
    // Both refresh methods index four buttons without checking, so this guard covers a call made
    // before the row is filled.
    if (modeControlButtons.size() < 4)
        return;
    if (layout == LayoutMode::desktop)
        refreshDesktopControls();
    else
        refreshCompactControls();
}

// Picks one Row per mode and then applies it in a single loop, so every property of all four
// buttons is rewritten each time and nothing carries over from the previous mode.
void PadsWorkspaceComponent::refreshDesktopControls()
{
    struct Row
    {
        bool tabsShown;
        bool tabsInteractive;
        // Buttons are shown from the left: 2 shows indexes 0 and 1 only, 0 hides the row.
        int shownControls;
        std::array<const char*, 4> labels;
        std::array<bool, 4> enabled;
    };
    const std::array<const char*, 4> plain { "-", "+", "KEY-", "KEY+" };
    // Also serves as filler for the modes that show no control buttons, where the enabled values
    // have no visible effect.
    const std::array<bool, 4> notesEnabled { notesOctave > 0, notesOctave < 6, false, false };
    // The starting value is the pads mode row: group tabs shown and clickable, no control buttons.
    // The pads case below therefore changes nothing.
    Row row { true, true, 0, plain, notesEnabled };
    switch (currentMode)
    {
        case PadMode::notes:
            row = { false, true, 2, plain, notesEnabled };
            break;
        case PadMode::chords:
            row = { false,
                    false,
                    4,
                    { "OCT-", "OCT+", "KEY-", "KEY+" },
                    { chordsOctaveOffset > -2, chordsOctaveOffset < 2, canStepCurrentChordsKey(-1),
                      canStepCurrentChordsKey(1) } };
            break;
        case PadMode::levels:
            // Levels keeps the group tabs in view but does not let them be used.
            row = { true, false, 0, plain, notesEnabled };
            break;
        case PadMode::slices:
            row = { false, true, 2, plain, { slicePage > 1, canStepCurrentSlicePage(1), false, false } };
            break;
        case PadMode::pads:
            break;
    }
    groupSelector.setVisible(row.tabsShown);
    groupSelector.setInteractionEnabled(row.tabsInteractive);
    for (std::size_t index = 0; index < 4; ++index)
    {
        auto& button = *modeControlButtons[index];
        button.setLabel(row.labels[index]);
        // On the desktop these buttons are steppers, never tabs, so a bar left over from a compact
        // layout is cleared.
        button.setSelectedFlag(false);
        button.setEnabled(row.enabled[index]);
        button.setVisible(static_cast<int>(index) < row.shownControls);
    }
}

// Here the four buttons also stand in for the group tabs, so the tab strip stays hidden and the
// buttons change role with the mode: letters for groups in pads mode, steppers in notes, chords
// and slices, and disabled letters in levels.
void PadsWorkspaceComponent::refreshCompactControls()
{
    groupSelector.setVisible(false);
    const auto& groups = session.getProject().groups();
    const auto selectedGroup = session.getSelection().groupId;
    for (std::size_t index = 0; index < 4; ++index)
    {
        auto& button = *modeControlButtons[index];
        const auto hasGroup = index < groups.size();
        // Index 0 gives "A" and index 3 gives "D", whether or not a group exists at that position.
        const juce::String letter = juce::String::charToString(static_cast<juce::juce_wchar>('A' + index));
        juce::String label = letter;
        auto selected = false;
        auto enabled = false;
        switch (currentMode)
        {
            case PadMode::pads:
                // hasGroup is tested first because groups may hold fewer than four entries;
                // reading past the end would be undefined.
                selected = hasGroup && groups[index].id() == selectedGroup;
                enabled = hasGroup;
                break;
            case PadMode::notes:
                // The last two buttons have no role here, so they get an empty label and stay
                // disabled.
                label = std::array<const char*, 4> { "-", "+", "", "" }[index];
                enabled = index == 0 ? notesOctave > 0 : index == 1 && notesOctave < 6;
                break;
            case PadMode::chords:
                label = std::array<const char*, 4> { "O-", "O+", "K-", "K+" }[index];
                enabled = std::array<bool, 4> { chordsOctaveOffset > -2, chordsOctaveOffset < 2,
                                                canStepCurrentChordsKey(-1), canStepCurrentChordsKey(1) }[index];
                break;
            case PadMode::levels:
                break;
            case PadMode::slices:
                label = std::array<const char*, 4> { "-", "+", "", "" }[index];
                enabled = index == 0 ? slicePage > 1 : index == 1 && canStepCurrentSlicePage(1);
                break;
        }
        button.setLabel(label);
        button.setSelectedFlag(selected);
        button.setEnabled(enabled);
        // All four remain visible in every mode, unlike on the desktop, where unused ones are
        // hidden.
        button.setVisible(true);
    }
    if (shiftButton != nullptr)
    {
        // Outside pads mode the same button reads "X" and never shows as selected, even while
        // virtualShiftActive is set.
        shiftButton->setLabel(currentMode == PadMode::pads ? "SHIFT" : "X");
        shiftButton->setSelectedFlag(currentMode == PadMode::pads && virtualShiftActive);
    }
}

// --- Compact mode menu -------------------------------------------------------------------------------------

void PadsWorkspaceComponent::showPadModeMenu()
{
    if (optionsMenuOverlay == nullptr || padModeSelectorButton == nullptr)
        return;
    const auto* selected = session.selectedPadTrack();
    std::vector<DropdownMenuItem> items;
    // Runs over the PadMode values 0 to 4, so the count and the upper id in the callback must
    // follow the enum if a mode is added.
    for (int index = 0; index < 5; ++index)
    {
        const auto mode = static_cast<PadMode>(index);
        DropdownMenuItem item;
        item.id = firstModeMenuId + index;
        item.text = padModeLabel(mode);
        item.ticked = mode == currentMode;
        // Slices is offered when no pad is selected, and refused only when the selected pad is an
        // instrument.
        item.enabled = mode != PadMode::slices || selected == nullptr || ! isInstrumentPad(*selected);
        items.push_back(std::move(item));
    }
    // Set before the refresh so the selector already shows its open state when the menu appears.
    padModeMenuOpen = true;
    refreshPadModeControls();
    DropdownPlacementOptions placement;
    placement.verticalPlacement = DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = DropdownPlacementOptions::leftEdgesAligned;
    placement.fixedWidth = 112;
    placement.minWidth = 112;
    placement.maxWidth = 180;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;
    placement.density = DropdownMenuDensity::regular;
    optionsMenuOverlay->showMenu(
        *padModeSelectorButton, std::move(items),
        [this](int id) {
            // Ids outside 6000 to 6004 leave the mode alone; 6002, for example, becomes the mode
            // with value 2.
            if (id >= firstModeMenuId && id <= firstModeMenuId + 4)
                setPadMode(static_cast<PadMode>(id - firstModeMenuId));
            refreshPadModeControls();
        },
        placement,
        [this] {
            // The open flag is cleared here rather than in the choice callback, so the arrow turns
            // back through this second callback.
            padModeMenuOpen = false;
            refreshPadModeControls();
        });
}

} // namespace nolk::ui
