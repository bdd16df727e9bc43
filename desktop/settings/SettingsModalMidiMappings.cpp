// The MIDI page's lower half: the mapping list the controller writes, and the MIDI MAPPING
// PRESET menu over the preset names it lists.
#include "desktop/settings/SettingsModalMidiMappingRow.h"

#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>

namespace nolk::desktop
{

void SettingsModal::rebuildMidiMappingRows()
{
    // A rebuild can start inside the click handler of one of these rows, so they are handed to
    // replacedRows instead of being destroyed on the spot.
    replacedRows.release(midiMappingRows);

    const bool empty = midiMappings.empty();
    // Repaints only when the list turns empty or stops being so, as that alone changes what the
    // content itself draws.
    if (midiMappingListContent.showsEmptyText != empty)
    {
        midiMappingListContent.showsEmptyText = empty;
        midiMappingListContent.repaint();
    }
    for (const auto& mapping : midiMappings)
    {
        auto row = std::make_unique<MidiMappingRow>(theme, mapping);
        // The row passes its own copy of the parameter, so it can be moved on and stays valid if
        // the callback rebuilds the list.
        row->onChange = [this](domain::MidiMappedParameter parameter) {
            if (onMidiMappingRelearn)
                onMidiMappingRelearn(std::move(parameter));
        };
        row->onRemove = [this](domain::MidiMappedParameter parameter) {
            if (onMidiMappingRemoved)
                onMidiMappingRemoved(std::move(parameter));
        };
        midiMappingListContent.addAndMakeVisible(*row);
        midiMappingRows.push_back(std::move(row));
    }
    layoutMidiMappingRows();
}

void SettingsModal::layoutMidiMappingRows()
{
    // Laid out also while the MIDI page is hidden, so the rows are in place when it shows.
    const int width = std::max(420, midiMappingListViewport.getMaximumVisibleWidth());
    const int rows = static_cast<int>(midiMappingRows.size());
    // The rows touch, 60 px apart, and the line each one draws along its bottom edge divides them.
    for (int i = 0; i < rows; ++i)
        midiMappingRows[static_cast<std::size_t>(i)]->setBounds(0, 60 * i, width, 60);
    midiMappingListContent.setSize(width, std::max(60 * rows, midiMappingListViewport.getHeight()));
}

void SettingsModal::setMidiMappingPresetNames(std::vector<juce::String> names, juce::String selected)
{
    // Index 0 is always the "no preset" entry, and the given names follow, trimmed and without
    // blanks: " Live ", "" and "Pads" become NO, Live, Pads.
    midiMappingPresetNames = { "NO" };
    for (auto& name : names)
        if (const auto trimmed = name.trim(); trimmed.isNotEmpty())
            midiMappingPresetNames.push_back(trimmed);

    selectedMidiMappingPresetIndex = 0;
    selected = selected.trim();
    // Starts at 1 so that a preset which is itself called NO can't be taken for the first entry.
    // An unknown name leaves the choice at 0, and of equal names the first wins.
    if (selected.isNotEmpty())
        for (std::size_t i = 1; i < midiMappingPresetNames.size(); ++i)
            if (midiMappingPresetNames[i] == selected)
            {
                selectedMidiMappingPresetIndex = static_cast<int>(i);
                break;
            }
    midiMappingPresetButton.setValueText(selectedMidiMappingPresetName(), {});
    // The full refresh reads the device settings, so it runs only while a page that shows them is
    // on screen.
    if (isShowing() && (currentPage == SettingsPage::midi || currentPage == SettingsPage::audio))
        refreshAudioMidiControls();
    resized();
    repaint();
}

juce::String SettingsModal::selectedMidiMappingPresetName() const
{
    if (midiMappingPresetNames.empty())
        return "NO";
    const auto last = static_cast<int>(midiMappingPresetNames.size()) - 1;
    // Clamped like the lookup in refreshAudioMidiControls, so an index beyond a shortened list
    // gives the last name.
    return midiMappingPresetNames[static_cast<std::size_t>(std::clamp(selectedMidiMappingPresetIndex, 0, last))];
}

void SettingsModal::showMidiMappingPresetMenu()
{
    std::vector<ui::DropdownMenuItem> items;
    for (std::size_t i = 0; i < midiMappingPresetNames.size(); ++i)
    {
        ui::DropdownMenuItem item;
        // Ids count from 1; chooseMidiMappingPreset takes the 1 off again.
        item.id = static_cast<int>(i) + 1;
        item.text = midiMappingPresetNames[i];
        item.enabled = true;
        item.ticked = static_cast<int>(i) == selectedMidiMappingPresetIndex;
        items.push_back(std::move(item));
    }
    // The safe pointer turns null when the dialog is deleted, so a choice that arrives later is
    // dropped.
    showSettingsMenu(midiMappingPresetButton, std::move(items),
                     [self = juce::Component::SafePointer<SettingsModal>(this)](int id) {
                         if (self != nullptr)
                             self->chooseMidiMappingPreset(id);
                     });
}

void SettingsModal::chooseMidiMappingPreset(int id)
{
    // Refuses an id outside the list as it is now, which may have been replaced since the menu
    // opened.
    if (id < 1 || id > static_cast<int>(midiMappingPresetNames.size()))
        return;
    // Stored before the callback, so that selectedMidiMappingPresetName already gives the new
    // choice there.
    selectedMidiMappingPresetIndex = id - 1;
    // "NO", the first row, only clears the choice: the project keeps its mappings. The chosen
    // preset loads again even when it was already the selected one.
    constexpr int noPresetRow = 1;
    if (id != noPresetRow && onMidiMappingPresetChosen)
        onMidiMappingPresetChosen(midiMappingPresetNames[static_cast<std::size_t>(id - 1)]);
    refreshAudioMidiControls();
    resized();
    repaint();
}

} // namespace nolk::desktop
