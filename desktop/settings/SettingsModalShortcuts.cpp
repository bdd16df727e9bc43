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
    if (index >= actionCount || index >= shortcutKeyButtons.size())
        return;
    shortcutEditor.setBounds(panelBounds());
    shortcutEditor.open(settingsShortcutItems[index].label, shortcutTexts[index],
                        [self = juce::Component::SafePointer<SettingsModal>(this), index](juce::String text) {
                            if (self == nullptr || index >= actionCount || index >= self->shortcutKeyButtons.size())
                                return;
                            self->shortcutTexts[index] = text;
                            self->saveShortcutText(index);
                            if (self == nullptr)
                                return;
                            self->shortcutKeyButtons[index]->showText(text);
                            self->repaint();
                        });
}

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

void SettingsModal::layoutShortcutRows(int keyButtonWidth, int labelGap, int rightMargin)
{
    if (!shortcutListViewport.isVisible())
        return;
    const int width = std::max(360, shortcutListViewport.getMaximumVisibleWidth());
    int labelColumn = width - std::min(width, rightMargin);
    const int keyColumn = std::min(labelColumn, keyButtonWidth);
    labelColumn -= keyColumn;

    const auto rows = std::min(shortcutKeyButtons.size(), actionCount);
    for (std::size_t i = 0; i < rows; ++i)
    {
        const int y = 40 * static_cast<int>(i);
        shortcutListContent.labelAreas[i] = { 0, y, labelColumn - std::min(labelColumn, labelGap), 34 };
        shortcutKeyButtons[i]->setBounds(labelColumn + (keyColumn - keyButtonWidth) / 2, y + 2, keyButtonWidth, 30);
    }
    shortcutListContent.setSize(width, std::max(40 * static_cast<int>(rows), shortcutListViewport.getHeight()));
}

} // namespace nolk::desktop
