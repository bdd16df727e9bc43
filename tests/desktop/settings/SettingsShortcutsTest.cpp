// The shortcut table and texts, and the SHORTCUTS page: the stored texts with the old defaults
// read as today's, a key press written as a text, the editor that records one, and the rows.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include "desktop/settings/DesktopShortcutText.h"
#include "desktop/settings/SettingsShortcutItems.h"
#include "desktop/shell/DesktopMenuShortcut.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::desktopShortcutTextForKey;
using nolk::desktop::loadSettingsShortcutText;
using nolk::desktop::SettingsPage;
using nolk::desktop::SettingsShortcutAction;
using nolk::desktop::settingsShortcutItems;
using juce::KeyPress;
using juce::ModifierKeys;

TEST(SettingsShortcutTableTest, StoredTextsReadWithTheOldDefaultsMigrated)
{
    // Holds no key at all, so each action falls back to its default text.
    juce::PropertySet empty;
    for (const auto& item : settingsShortcutItems)
        EXPECT_EQ(loadSettingsShortcutText(&empty, item.action), item.defaultText) << item.label;
    // The ends of the table are pinned because an action's number is used as its index here and on
    // the page.
    EXPECT_EQ(settingsShortcutItems.front().defaultText, juce::String("CMND/CTRL+S"));
    EXPECT_EQ(settingsShortcutItems.back().defaultText, juce::String("6"));

    // Migration depends on the action as well as the text: "1" becomes "CMND/CTRL+1" for openPads
    // but stays "1" for selectTimelineTool. The lower-case "cmnd/ctrl+3" shows that case does not
    // matter. A stored empty text stays empty and does not fall back to the default.
    const struct
    {
        SettingsShortcutAction action;
        const char* stored;
        const char* read;
    } cases[] = {
        { SettingsShortcutAction::openPads, "1", "CMND/CTRL+1" },
        { SettingsShortcutAction::openBrowser, "8", "CMND/CTRL+8" },
        { SettingsShortcutAction::eraseTimelineTool, "cmnd/ctrl+3", "3" },
        { SettingsShortcutAction::selectTimelineTool, "1", "1" },
        { SettingsShortcutAction::undo, "2", "2" },
        { SettingsShortcutAction::openPads, "", "" },
        { SettingsShortcutAction::redo, "ALT+F5", "ALT+F5" },
    };
    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        settings.setValue(settingsShortcutItems[static_cast<std::size_t>(c.action)].settingsKey, c.stored);
        EXPECT_EQ(loadSettingsShortcutText(&settings, c.action), c.read) << c.stored;
        EXPECT_EQ(settings.getValue(settingsShortcutItems[static_cast<std::size_t>(c.action)].settingsKey), c.stored)
            << "reading leaves the file as it was";
    }
    // The actions run from 0 to 27, so 28 is the first value outside the table and reads as an
    // empty text.
    EXPECT_EQ(loadSettingsShortcutText(&empty, static_cast<SettingsShortcutAction>(28)), "");
    // Without a settings object the default is given, just as for a missing key.
    EXPECT_EQ(loadSettingsShortcutText(nullptr, SettingsShortcutAction::openLive), "CMND/CTRL+7");
}

// Modifiers come out as CMND/CTRL, then SHIFT, with the key last. A key that has no shortcut text
// gives an empty string, which the editor takes as nothing to record.
TEST(SettingsShortcutTableTest, AKeyPressIsWrittenWithItsModifiersInOrder)
{
    // On Linux and Windows JUCE gives the command modifier the same flag as Ctrl, and on macOS
    // they are two keys. The case holding both must still yield a single "CMND/CTRL".
    const auto cmd = ModifierKeys::commandModifier;
    const auto shift = ModifierKeys::shiftModifier;
    const auto alt = ModifierKeys::altModifier;
    // For '=' with Shift the typed '+' already contains the Shift, so the text is "+" and not
    // "SHIFT+=". F12 is the last function key with a text; F13 gives none. Return, Escape and
    // Backspace give none either, even with a modifier, as they steer the editor.
    const struct
    {
        KeyPress key;
        const char* text;
    } cases[] = {
        { KeyPress('s', ModifierKeys(cmd | shift), 'S'), "CMND/CTRL+SHIFT+S" },
        { KeyPress('=', ModifierKeys(shift), '+'), "+" },
        { KeyPress('k', ModifierKeys(cmd | ModifierKeys::ctrlModifier), 0), "CMND/CTRL+K" },
        { KeyPress(KeyPress::F5Key, ModifierKeys(alt), 0), "ALT+F5" },
        { KeyPress(KeyPress::spaceKey, {}, ' '), "SPACE" },
        { KeyPress(KeyPress::pageDownKey, ModifierKeys(shift), 0), "SHIFT+PAGE DOWN" },
        { KeyPress(',', ModifierKeys(cmd), ','), "CMND/CTRL+," },
        { KeyPress(KeyPress::F12Key, {}, 0), "F12" },
        { KeyPress(KeyPress::F13Key, {}, 0), "" },
        { KeyPress(KeyPress::returnKey, ModifierKeys(cmd), '\r'), "" },
        { KeyPress(KeyPress::escapeKey, ModifierKeys(cmd), 0), "" },
        { KeyPress(KeyPress::backspaceKey, {}, 8), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopShortcutTextForKey(c.key), c.text) << c.key.getTextDescription();
}

// A key press as X11 and the framework deliver it: under Ctrl, Xlib turns the key's character
// into a control character ('@'..'~' and space to 0x00..0x1F, '2' to 0x00, '3'..'7' to
// 0x1B..0x1F, '8' to DEL, '/' to 0x1F); the framework keeps that character as the key code
// unless it is below 0x20, where it takes the key's symbol instead.
KeyPress asDeliveredByX11(const KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    int character = key.getKeyCode();
    // Presses without Ctrl, and key codes outside the printable range 0x20 to 0x7E, pass through
    // unchanged.
    if (!modifiers.isCtrlDown() || character < 0x20 || character > 0x7E)
        return key;
    // Keeping the low five bits folds both cases together: 'K' (0x4B) and 'k' (0x6B) become 0x0B,
    // and space (0x20) becomes 0. In the digit branch below, '3' becomes 0x1B and '7' becomes
    // 0x1F.
    if ((character >= '@' && character < 0x7F) || character == ' ')
        character &= 0x1F;
    else if (character == '2')
        character = 0;
    else if (character >= '3' && character <= '7')
        character -= '3' - 0x1B;
    else if (character == '8')
        character = 0x7F;
    else if (character == '/')
        character = 0x1F;
    // Ctrl+3 gives 0x1B, which is below 0x20, so the key code stays '3'. Ctrl+8 gives 0x7F, which
    // is not, so the key code itself becomes 0x7F and the digit is lost.
    const int keyCode = character < 0x20 ? key.getKeyCode() : character;
    return KeyPress(keyCode, modifiers, static_cast<juce::juce_wchar>(character));
}

// Every default shortcut is found again from the key press X11 delivers for it: Ctrl+8 comes as
// the DEL character and must still read as "CMND/CTRL+8".
TEST(SettingsShortcutTableTest, EveryDefaultIsMatchedByItsKeyAsX11DeliversIt)
{
    // Checks the helper itself first: if it did not turn Ctrl+8 into DEL, the loop below would
    // pass without testing the hard case.
    EXPECT_EQ(asDeliveredByX11(KeyPress('8', ModifierKeys::ctrlModifier, 0)).getKeyCode(), 0x7F);
    for (const auto& item : settingsShortcutItems)
    {
        // The round trip starts from the text: text to key press, key press to its X11 form, and
        // from there back to the text and to the original key press.
        const auto key = nolk::desktop::menuKeyPressForShortcutText(item.defaultText);
        ASSERT_TRUE(key.has_value()) << item.label;
        const auto delivered = asDeliveredByX11(*key);
        EXPECT_EQ(desktopShortcutTextForKey(delivered), juce::String(item.defaultText)) << item.label;
        EXPECT_EQ(nolk::desktop::desktopKeyPressByKey(delivered), *key) << item.label;
    }
}

class SettingsShortcutsPageTest : public nolk::test::SettingsModalFixture
{
protected:
    // The index is both the row and the action number. The triggered click arrives as a message,
    // so the editor is open only after the pump.
    void openEditorOn(std::size_t index)
    {
        open();
        modal->setPage(SettingsPage::shortcuts);
        modal->shortcutKeyButtons[index]->triggerClick();
        pumpPendingMessages();
    }

    // Hands the key straight to the editor, without keyboard focus. The result tells whether the
    // editor used the key.
    bool press(const KeyPress& key) { return modal->shortcutEditor.keyPressed(key); }

    // The fallback text separates a key that was never saved from one saved as an empty text; both
    // would otherwise read as "".
    juce::String stored(const char* key) { return properties.getUserSettings()->getValue(key, "<none>"); }

    // Stays empty unless a test wires onShortcutChanged to it. The first value is the action's
    // number.
    std::vector<std::pair<int, juce::String>> changes;
};

// The fixture's first dialog was built before these values were stored, so it is dropped and a new
// one is built to read them.
TEST_F(SettingsShortcutsPageTest, TheDialogReadsTheStoredTextsOnceAtConstruction)
{
    properties.getUserSettings()->setValue("desktop.shortcut.openPads", "1");
    properties.getUserSettings()->setValue("desktop.shortcut.redo", "");
    modal.reset();
    build();
    ASSERT_EQ(modal->shortcutKeyButtons.size(), 28u);
    // Row 6 is openPads, whose old "1" is migrated on the way in; row 3 is redo, whose stored
    // empty text is kept.
    EXPECT_EQ(modal->shortcutTexts[6], "CMND/CTRL+1");
    EXPECT_EQ(modal->shortcutKeyButtons[6]->getButtonText(), "CMND/CTRL+1");
    EXPECT_EQ(modal->shortcutKeyButtons[3]->getButtonText(), "") << "shown as NONE";
    EXPECT_EQ(modal->shortcutKeyButtons[0]->getTitle(), "CMND/CTRL+S");
}

// Follows one recording from the opening text through to the file, the button, the dialog's own
// list and the callback.
TEST_F(SettingsShortcutsPageTest, ConfirmStoresAndReportsTheRecordedText)
{
    modal->onShortcutChanged = [&](SettingsShortcutAction a, juce::String t) { changes.emplace_back((int) a, t); };
    openEditorOn(0);
    ASSERT_TRUE(modal->shortcutEditor.isVisible());
    EXPECT_EQ(modal->shortcutEditor.editedActionLabel(), "SAVE PROJECT");
    EXPECT_EQ(modal->shortcutEditor.recordedText(), "CMND/CTRL+S");

    EXPECT_TRUE(press(KeyPress('k', ModifierKeys(ModifierKeys::commandModifier | ModifierKeys::shiftModifier), 'K')));
    EXPECT_EQ(modal->shortcutEditor.recordedText(), "CMND/CTRL+SHIFT+K");
    // Return confirms only without modifiers. With the command modifier it neither confirms nor
    // has a text, so it is left unused and the editor stays open.
    EXPECT_FALSE(press(KeyPress(KeyPress::returnKey, ModifierKeys(ModifierKeys::commandModifier), 0)));
    EXPECT_FALSE(press(KeyPress(KeyPress::F13Key)));
    EXPECT_EQ(modal->shortcutEditor.recordedText(), "CMND/CTRL+SHIFT+K") << "keys without a name change nothing";
    EXPECT_EQ(stored("desktop.shortcut.saveProject"), "<none>") << "nothing saved before CONFIRM";

    EXPECT_TRUE(press(KeyPress(KeyPress::returnKey)));
    pumpPendingMessages();
    EXPECT_FALSE(modal->shortcutEditor.isVisible());
    // The save function is dropped once it has run, so a second confirm has nothing left to call.
    EXPECT_FALSE(modal->shortcutEditor.hasSaveFunction());
    EXPECT_EQ(stored("desktop.shortcut.saveProject"), "CMND/CTRL+SHIFT+K");
    EXPECT_EQ(modal->shortcutKeyButtons[0]->getButtonText(), "CMND/CTRL+SHIFT+K");
    EXPECT_EQ(modal->shortcutTexts[0], "CMND/CTRL+SHIFT+K");
    // Comparing the whole list also proves that the change was reported just once.
    EXPECT_EQ(changes, (std::vector<std::pair<int, juce::String>> { { 0, "CMND/CTRL+SHIFT+K" } }));
}

TEST_F(SettingsShortcutsPageTest, EscapeAndCancelSaveNothingCleanThenConfirmStoresEmpty)
{
    modal->onShortcutChanged = [&](SettingsShortcutAction a, juce::String t) { changes.emplace_back((int) a, t); };
    // Row 2 is undo, with the default "CMND/CTRL+Z" that Escape has to bring back.
    openEditorOn(2);
    press(KeyPress('q', ModifierKeys(ModifierKeys::altModifier), 'q'));
    EXPECT_TRUE(press(KeyPress(KeyPress::escapeKey)));
    EXPECT_FALSE(modal->shortcutEditor.isVisible());
    EXPECT_EQ(modal->shortcutEditor.recordedText(), "CMND/CTRL+Z") << "Escape restores";

    // The same recording again, this time left through the CANCEL button; the two checks that
    // follow cover both ways out.
    openEditorOn(2);
    press(KeyPress('q', ModifierKeys(ModifierKeys::altModifier), 'q'));
    modal->shortcutEditor.cancelButton.triggerClick();
    pumpPendingMessages();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(stored("desktop.shortcut.undo"), "<none>");

    // Opened a third time with nothing saved so far. Backspace empties the recorded text and
    // leaves the editor open.
    openEditorOn(2);
    EXPECT_TRUE(press(KeyPress(KeyPress::backspaceKey)));
    EXPECT_EQ(modal->shortcutEditor.recordedText(), "");
    EXPECT_TRUE(changes.empty()) << "Backspace clears without saving";
    press(KeyPress('q', ModifierKeys(ModifierKeys::altModifier), 'q'));
    // Both clicks are queued before the pump and handled in that order, so CONFIRM sees the text
    // already emptied.
    modal->shortcutEditor.cleanButton.triggerClick();
    modal->shortcutEditor.confirmButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(stored("desktop.shortcut.undo"), "");
    EXPECT_EQ(changes, (std::vector<std::pair<int, juce::String>> { { 2, "" } }));
    EXPECT_EQ(modal->shortcutKeyButtons[2]->getButtonText(), "");

    // A page switch drops the save function: a later CONFIRM saves nothing.
    openEditorOn(4);
    modal->setPage(SettingsPage::midi);
    EXPECT_FALSE(modal->shortcutEditor.hasSaveFunction());
    modal->shortcutEditor.confirmButton.triggerClick();
    pumpPendingMessages();
    // Still the one change from the CLEAN and CONFIRM above.
    EXPECT_EQ(changes.size(), 1u);
}

// The 28 changeable rows and 2 fixed ones need 30 * 40 = 1200 pixels. A viewport of 2000 stretches
// the content to 2000, while one of 300 leaves it at 1200 to be scrolled.
TEST_F(SettingsShortcutsPageTest, RowsLieFortyApartInAContentNeverLowerThanItsViewport)
{
    open();
    modal->setPage(SettingsPage::shortcuts);
    modal->shortcutListViewport.setBounds(0, 0, 500, 2000);
    // With a width of 500 the button starts at 500 - 18 - 150 = 332 and the label ends 18 before
    // it, at 314.
    modal->layoutShortcutRows(150, 18, 18);
    EXPECT_EQ(modal->shortcutListContent.getHeight(), 2000);
    EXPECT_EQ(modal->shortcutListContent.getWidth(), 500);
    for (int i : { 0, 1, 27 })
    {
        const auto& button = *modal->shortcutKeyButtons[static_cast<std::size_t>(i)];
        // The button is 30 high and starts 2 below the row's top, which centres it on the 34 high
        // label. Row 27 therefore has its button at 1082.
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(500 - 18 - 150, 40 * i + 2, 150, 30)) << i;
        EXPECT_EQ(modal->shortcutListContent.labelAreas[static_cast<std::size_t>(i)],
                  juce::Rectangle<int>(0, 40 * i, 500 - 18 - 150 - 18, 34));
    }
    // The keys that cannot be changed follow in rows of their own: SPACE plays, CMND/CTRL+Q quits.
    for (std::size_t j = 0; j < 2; ++j)
    {
        // The fixed rows continue the same 40 pixel steps after row 27, at 1120 and 1160.
        const auto y = 40 * (28 + static_cast<int>(j));
        EXPECT_EQ(modal->shortcutListContent.fixedKeyAreas[j], juce::Rectangle<int>(500 - 18 - 150, y + 2, 150, 30)) << j;
        EXPECT_EQ(modal->shortcutListContent.fixedLabelAreas[j], juce::Rectangle<int>(0, y, 500 - 18 - 150 - 18, 34));
    }
    EXPECT_EQ(juce::String(nolk::desktop::settingsFixedShortcutItems[0].keyText), "SPACE");
    EXPECT_EQ(juce::String(nolk::desktop::settingsFixedShortcutItems[1].keyText), "CMND/CTRL+Q");
    modal->shortcutListViewport.setBounds(0, 0, 200, 300);
    modal->layoutShortcutRows(150, 18, 18);
    EXPECT_EQ(modal->shortcutListContent.getHeight(), 30 * 40);
    EXPECT_EQ(modal->shortcutListContent.getWidth(), 360) << "never narrower than 360";

    modal->shortcutEditor.setBounds(0, 0, 760, 600);
    // The 520 by 238 panel is centred: (760 - 520) / 2 = 120 and (600 - 238) / 2 = 181.
    EXPECT_EQ(modal->shortcutEditor.panelBounds(), juce::Rectangle<int>(120, 181, 520, 238));
    EXPECT_EQ(modal->shortcutEditor.confirmButton.getBounds(), juce::Rectangle<int>(120 + 20 + 480 - 104, 365, 104, 38));
    // The buttons are placed from the right edge of the inner width of 480. 332 is three widths of
    // 104 and two gaps of 10, which leaves one button's place between CLEAN and CONFIRM.
    EXPECT_EQ(modal->shortcutEditor.cleanButton.getBounds(), juce::Rectangle<int>(120 + 20 + 480 - 332, 365, 104, 38));
}

} // namespace
