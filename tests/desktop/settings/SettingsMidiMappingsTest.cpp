// The MIDI page's lower half: a row per mapping with its title, source and CHANGE / REMOVE,
// the list's size, and the MIDI MAPPING PRESET names and menu.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/MidiControlSourceLabel.h"
#include "desktop/settings/SettingsModalMidiMappingRow.h"
#include "ui/menu/DropdownMenuComponent.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsModal;
using nolk::desktop::SettingsPage;
using nolk::domain::MidiControlSource;
using nolk::domain::MidiControlSourceKind;
using nolk::domain::MidiMappedParameter;
using nolk::domain::MidiMapping;
using Row = nolk::ui::DropdownMenuComponent::ItemButton;

// Fills the dialog's mapping list and preset names directly, then checks the rows, their layout,
// the callbacks and the preset menu. Mappings made here differ by controller number and, where a
// test needs to tell rows apart, by target label. Changing the dialog's mapping vector is not
// enough by itself: the rows have to be rebuilt before they are read. Button clicks are posted, so
// their effect can be seen only after the pending messages have been pumped. The menu is reached
// through the overlay, which has an active menu only while one is open.
MidiMapping mapping(int number, std::string target = "Pad 1", std::string parameter = "Level")
{
    MidiMapping m;
    m.source.kind = MidiControlSourceKind::controller;
    m.source.channel = 1;
    m.source.number = number;
    m.parameter.targetKind = nolk::domain::MidiMappedTargetKind::sendA;
    m.parameter.parameterId = "mix.levelDecibels";
    m.parameter.targetLabel = std::move(target);
    m.parameter.parameterLabel = std::move(parameter);
    return m;
}

class SettingsMidiMappingsTest : public nolk::test::SettingsModalFixture
{
protected:
    // Numbers and names start at 1, so row index 1 belongs to Pad 2. The rows are rebuilt from the
    // new vector first and then laid out.
    void showMappings(int count)
    {
        modal->midiMappings.clear();
        for (int i = 0; i < count; ++i)
            modal->midiMappings.push_back(mapping(i + 1, "Pad " + std::to_string(i + 1)));
        modal->rebuildMidiMappingRows();
        modal->resized();
    }

    // Pairs each row's text with its tick, in menu order. Children that are not item rows are
    // skipped, and the result is empty when no menu is open.
    std::vector<std::pair<juce::String, bool>> menuRows() const
    {
        std::vector<std::pair<juce::String, bool>> rows;
        if (auto* menu = menuOverlay->activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)))
                    rows.emplace_back(row->item().text, row->item().ticked);
        return rows;
    }

    // Opens the preset menu itself, so it must be called with the menu closed. A failed assertion
    // leaves only this helper and the calling test goes on.
    void choose(const juce::String& text)
    {
        modal->midiMappingPresetButton.triggerClick();
        pumpPendingMessages();
        auto* menu = menuOverlay->activeMenuComponent();
        ASSERT_NE(menu, nullptr) << "no menu open to choose " << text;
        for (int i = 0; i < menu->getNumChildComponents(); ++i)
            if (auto* row = dynamic_cast<Row*>(menu->getChildComponent(i)); row != nullptr && row->item().text == text)
            {
                row->triggerClick();
                pumpPendingMessages();
                // Leaves at once, because the click just pumped may have closed the menu the loop
                // is walking through.
                return;
            }
        FAIL() << "no row " << text;
    }
};

TEST(MidiControlSourceLabelTest, EachKindHasItsText)
{
    // Only the controller and poly pressure texts include the number; pitch and channel pressure
    // drop it. Kind 9 matches none of the known kinds and falls back to plain MIDI, without a
    // channel.
    const struct
    {
        int kind, channel, number;
        const char* label;
    } cases[] = {
        { 0, 1, 74, "CC CH 1 #74" },        { 1, 16, 0, "PITCH CH 16" },    { 3, 2, 60, "POLY PRESSURE CH 2 #60" },
        { 2, 3, 0, "PRESSURE CH 3" },       { 9, 4, 12, "MIDI" },
    };
    for (const auto& c : cases)
    {
        MidiControlSource source;
        source.kind = static_cast<MidiControlSourceKind>(c.kind);
        source.channel = c.channel;
        source.number = c.number;
        EXPECT_EQ(nolk::desktop::midiControlSourceLabel(source), c.label);
    }
}

TEST_F(SettingsMidiMappingsTest, RowsShowTitleAndSourceAndHandTheParameterOn)
{
    open();
    modal->setPage(SettingsPage::midi);
    showMappings(0);
    EXPECT_TRUE(modal->midiMappingListContent.showsEmptyText);
    EXPECT_EQ(modal->midiMappingListContent.emptyText(), "NO MIDI MAPPINGS");

    showMappings(2);
    ASSERT_EQ(modal->midiMappingRows.size(), 2u);
    EXPECT_FALSE(modal->midiMappingListContent.showsEmptyText);
    EXPECT_EQ(modal->midiMappingListContent.getNumChildComponents(), 2);
    EXPECT_EQ(modal->midiMappingRows[0]->titleText(), "PAD 1 / LEVEL");

    auto& row = *modal->midiMappingRows[1];
    // CHANGE runs from y 7 to 29 and REMOVE from 33 to 53, which leaves 4 pixels between them and
    // 7 below in a 60 pixel row. Both end 10 pixels from the right edge.
    EXPECT_EQ(row.changeButton.getBounds(), juce::Rectangle<int>(row.getWidth() - 10 - 92, 7, 92, 22));
    EXPECT_EQ(row.removeButton.getBounds(), juce::Rectangle<int>(row.getWidth() - 10 - 92, 33, 92, 20));

    // Unset callbacks: nothing happens; set ones get the row's parameter.
    row.changeButton.triggerClick();
    // Delivers the click while no callback is set. Left in the queue, it would arrive after the
    // callbacks below are assigned and add a second change call.
    pumpPendingMessages();
    std::vector<std::string> calls;
    modal->onMidiMappingRelearn = [&](MidiMappedParameter p) { calls.push_back("change " + p.targetLabel); };
    modal->onMidiMappingRemoved = [&](MidiMappedParameter p) { calls.push_back("remove " + p.targetLabel); };
    row.changeButton.triggerClick();
    row.removeButton.triggerClick();
    // Both clicks wait in the queue and are delivered in the order they were posted, so change
    // comes before remove.
    pumpPendingMessages();
    EXPECT_EQ(calls, (std::vector<std::string> { "change Pad 2", "remove Pad 2" }));
}

TEST_F(SettingsMidiMappingsTest, ListIsAtLeastItsViewportHighAndRowsAtLeast420Wide)
{
    open();
    modal->setPage(SettingsPage::midi);
    // The bounds are set by hand and the rows rebuilt without showMappings, since its call to
    // resized lays the dialog out again and could replace them.
    modal->midiMappingListViewport.setBounds(0, 0, 300, 400);
    // Height is the larger of the viewport's 400 and 60 per row: 3 rows need 180 and get 400, 10
    // rows need 600 and get it. The width stays at 420 although the viewport is 300 wide.
    const struct
    {
        int mappings, contentHeight;
    } cases[] = { { 3, 400 }, { 10, 600 }, { 0, 400 } };
    for (const auto& c : cases)
    {
        modal->midiMappings.clear();
        for (int i = 0; i < c.mappings; ++i)
            modal->midiMappings.push_back(mapping(i + 1));
        modal->rebuildMidiMappingRows();
        EXPECT_EQ(modal->midiMappingListContent.getHeight(), c.contentHeight) << c.mappings;
        EXPECT_EQ(modal->midiMappingListContent.getWidth(), 420) << c.mappings;
        for (std::size_t i = 0; i < modal->midiMappingRows.size(); ++i)
            EXPECT_EQ(modal->midiMappingRows[i]->getBounds(), juce::Rectangle<int>(0, 60 * static_cast<int>(i), 420, 60));
    }
}

TEST_F(SettingsMidiMappingsTest, PresetNamesAreTrimmedAndTheSelectedOneMatchesExactly)
{
    // NO is put in front as index 0 and the blank name is dropped, so Studio, third in the input,
    // is also at index 2 of the stored list.
    modal->setMidiMappingPresetNames({ "  Live ", "", "Studio" }, "Studio");
    EXPECT_EQ(modal->midiMappingPresetNames, (std::vector<juce::String> { "NO", "Live", "Studio" }));
    EXPECT_EQ(modal->selectedMidiMappingPresetIndex, 2);
    EXPECT_EQ(modal->midiMappingPresetButton.value(), "Studio");

    modal->setMidiMappingPresetNames({ "Studio" }, "studio");
    EXPECT_EQ(modal->selectedMidiMappingPresetIndex, 0) << "case matters";
    EXPECT_EQ(modal->midiMappingPresetButton.value(), "NO");
    // A name that is not in the list falls back to NO instead of keeping an earlier choice.
    modal->setMidiMappingPresetNames({ "Studio" }, "Gone");
    EXPECT_EQ(modal->selectedMidiMappingPresetIndex, 0);
}

TEST_F(SettingsMidiMappingsTest, MenuChoosesAPresetAgainButNoCallsNothing)
{
    open();
    modal->setPage(SettingsPage::midi);
    modal->setMidiMappingPresetNames({ "Live", "Studio" }, "Live");
    std::vector<juce::String> chosen;
    modal->onMidiMappingPresetChosen = [&](juce::String name) { chosen.push_back(name); };

    modal->midiMappingPresetButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(menuRows(), (std::vector<std::pair<juce::String, bool>> { { "NO", false }, { "Live", true }, { "Studio", false } }));
    EXPECT_TRUE(modal->midiMappingPresetButton.isMenuOpen());
    // The button has to learn of the closing at once, as no messages are pumped before the next
    // check.
    menuOverlay->closeMenu();
    EXPECT_FALSE(modal->midiMappingPresetButton.isMenuOpen());

    // Live is selected at first, so the first call changes the choice and the second picks the row
    // that is already ticked. Both must reach the callback.
    choose("Studio");
    choose("Studio");
    EXPECT_EQ(chosen, (std::vector<juce::String> { "Studio", "Studio" })) << "the selected preset loads again";
    EXPECT_EQ(modal->selectedMidiMappingPresetIndex, 2);
    choose("NO");
    EXPECT_EQ(chosen.size(), 2u) << "NO only clears the choice";
    EXPECT_EQ(modal->selectedMidiMappingPresetIndex, 0);
    EXPECT_EQ(modal->midiMappingPresetButton.value(), "NO");

    // REMOVE PRESET only with a preset chosen.
    std::vector<juce::String> removed;
    modal->onRemoveMidiMappingPreset = [&](juce::String name) { removed.push_back(name); };
    // Still queued when choose starts, this click is delivered by the first pump in there, ahead
    // of the menu opening. NO is the choice at that moment, so nothing may be recorded. Only the
    // second click, made with Live chosen, counts.
    modal->removePresetButton.triggerClick();
    choose("Live");
    modal->removePresetButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(removed, std::vector<juce::String> { "Live" });
}

} // namespace
