// The SHORTCUTS page: one key button per action, the editor that records a new combination,
// and the store of the chosen text in the user settings.
#include "desktop/settings/SettingsModal.h"

#include "desktop/settings/SettingsShortcutItems.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr std::size_t actionCount = static_cast<std::size_t>(settingsShortcutActionCount);
}

// The position i ties together settingsShortcutItems, shortcutTexts and shortcutKeyButtons, so all
// three must keep the same order. Buttons are appended without clearing, so this is meant to run
// once per dialog.
void SettingsModal::createShortcutKeyButtons()
{
    // Read once: the dialog keeps its own copy from here on.
    const auto* settings = properties.getUserSettings();
    for (std::size_t i = 0; i < actionCount; ++i)
    {
        shortcutTexts[i] = loadSettingsShortcutText(settings, settingsShortcutItems[i].action);
        auto button = std::make_unique<ShortcutKeyButton>(theme, shortcutTexts[i]);
        button->onClick = [this, i] { openShortcutEditor(i); };
        shortcutListContent.addAndMakeVisible(*button);
        shortcutKeyButtons.push_back(std::move(button));
    }
}

void SettingsModal::openShortcutEditor(std::size_t index)
{
    // The second test covers a call made before the buttons exist; the first keeps the index
    // inside the action table.
    if (index >= actionCount || index >= shortcutKeyButtons.size())
        return;
    shortcutEditor.setBounds(panelBounds());
    shortcutEditor.open(settingsShortcutItems[index].label, shortcutTexts[index],
                        [self = juce::Component::SafePointer<SettingsModal>(this), index](juce::String text) {
                            if (self == nullptr || index >= actionCount || index >= self->shortcutKeyButtons.size())
                                return;
                            // The text must be in shortcutTexts before the save, because
                            // saveShortcutText reads it from there.
                            self->shortcutTexts[index] = text;
                            self->saveShortcutText(index);
                            // Saving calls onShortcutChanged, and that handler may close the
                            // dialog. The SafePointer is therefore tested again before any member
                            // is touched.
                            if (self == nullptr)
                                return;
                            self->shortcutKeyButtons[index]->showText(text);
                            self->repaint();
                        });
}

// Writes to the settings first and then tells the owner, so a handler that reads the settings
// finds the new text. The owner is told even when there is no settings file to write to.
void SettingsModal::saveShortcutText(std::size_t index)
{
    if (index >= actionCount)
        return;
    const auto& item = settingsShortcutItems[index];
    // Stored as it is, an empty text too: the action then has no shortcut.
    if (auto* settings = properties.getUserSettings())
    {
        settings->setValue(item.settingsKey, shortcutTexts[index]);
        settings->saveIfNeeded();
    }
    if (onShortcutChanged)
        onShortcutChanged(item.action, shortcutTexts[index]);
}

// Splits the width into a label column and a key column. With a width of 400, a right margin of
// 20, 120 wide buttons and a gap of 10, the key column starts at 260 and the labels are 250 wide.
// Row 2 then has its label at y 80 and its button at y 82.
void SettingsModal::layoutShortcutRows(int keyButtonWidth, int labelGap, int rightMargin)
{
    if (!shortcutListViewport.isVisible())
        return;
    const int width = std::max(360, shortcutListViewport.getMaximumVisibleWidth());
    int labelColumn = width - std::min(width, rightMargin);
    const int keyColumn = std::min(labelColumn, keyButtonWidth);
    labelColumn -= keyColumn;

    const auto labelArea = [&](int row) {
        return juce::Rectangle<int> { 0, 40 * row, labelColumn - std::min(labelColumn, labelGap), 34 };
    };
    const auto keyArea = [&](int row) {
        // The offset is 0 while the button fits its column. In a narrower column it turns
        // negative, which keeps the button centred and lets it stick out on both sides.
        return juce::Rectangle<int> { labelColumn + (keyColumn - keyButtonWidth) / 2, 40 * row + 2, keyButtonWidth, 30 };
    };
    const auto rows = std::min(shortcutKeyButtons.size(), actionCount);
    for (std::size_t i = 0; i < rows; ++i)
    {
        shortcutListContent.labelAreas[i] = labelArea(static_cast<int>(i));
        shortcutKeyButtons[i]->setBounds(keyArea(static_cast<int>(i)));
    }
    for (std::size_t j = 0; j < settingsFixedShortcutItems.size(); ++j)
    {
        // Fixed shortcuts carry on the row count below the editable ones, so both groups share one
        // 40 pixel pitch.
        const auto row = static_cast<int>(rows + j);
        shortcutListContent.fixedLabelAreas[j] = labelArea(row);
        shortcutListContent.fixedKeyAreas[j] = keyArea(row);
    }
    const auto allRows = static_cast<int>(rows + settingsFixedShortcutItems.size());
    shortcutListContent.setSize(width, std::max(40 * allRows, shortcutListViewport.getHeight()));
}

} // namespace nolk::desktop
