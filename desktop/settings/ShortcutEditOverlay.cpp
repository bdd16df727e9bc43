/*
 * Records a key combination over the settings panel and hands its text to a save function at most
 * once per opening. open() stores the label, the text and the function and asks for the keyboard
 * focus; keyPressed() then replaces or empties the pending text, which paint() shows. An opening
 * ends in confirm(), leaveWithoutSaving() or dismiss(): all three hide the overlay and drop the
 * function, and confirm() also calls it.
 */
#include "desktop/settings/ShortcutEditOverlay.h"

#include "desktop/settings/DesktopModalCardPainting.h"
#include "desktop/settings/DesktopShortcutText.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Fixed, because the rows sit at fixed offsets from the panel's top: the buttons start at 184 and
// are 38 high, which leaves 16 below them.
constexpr int shortcutPanelHeight = 238;

// Return, Escape, Backspace and Delete act only when pressed without a modifier.
bool isPlain(const juce::KeyPress& key, int keyCode)
{
    // A KeyPress built from a key code alone carries no modifiers, so Ctrl+Backspace does not
    // match and goes on to desktopShortcutTextForKey().
    return key == juce::KeyPress(keyCode);
}
} // namespace

ShortcutEditOverlay::ShortcutEditOverlay(ui::ThemeSettings& themeSettings)
    : juce::Component("shortcutEditor"), theme(themeSettings), closeButton(themeSettings),
      cleanButton(themeSettings, "CLEAN"), cancelButton(themeSettings, "CANCEL"), confirmButton(themeSettings, "CONFIRM")
{
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    for (auto* button : { &cleanButton, &cancelButton, &confirmButton })
    {
        button->setTextTracking(1.0f);
        addAndMakeVisible(*button);
    }
    addAndMakeVisible(closeButton);
    closeButton.onClick = [this] { leaveWithoutSaving(); };
    cancelButton.onClick = [this] { leaveWithoutSaving(); };
    // The focus goes back to the overlay after the click, so that the next combination is
    // recorded.
    cleanButton.onClick = [this] {
        pendingText.clear();
        repaint();
        if (isShowing())
            grabKeyboardFocus();
    };
    confirmButton.onClick = [this] { confirm(); };
    setVisible(false);
}

ShortcutEditOverlay::~ShortcutEditOverlay()
{
    theme.removeListener(*this);
}

void ShortcutEditOverlay::open(juce::String label, juce::String currentText, std::function<void(juce::String)> save)
{
    actionLabel = std::move(label);
    // Kept so that leaving without saving can put recordedText() back to it.
    initialText = std::move(currentText);
    pendingText = initialText;
    onSave = std::move(save);
    setVisible(true);
    toFront(false);
    // JUCE lays out on a size change, not on becoming visible, so the layout is asked for here.
    resized();
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void ShortcutEditOverlay::dismiss()
{
    // The pending text stays as it was; leaveWithoutSaving() is the path that restores it.
    setVisible(false);
    onSave = nullptr;
}

void ShortcutEditOverlay::leaveWithoutSaving()
{
    pendingText = initialText;
    dismiss();
}

void ShortcutEditOverlay::confirm()
{
    // Moved out first: the save may open the editor again.
    auto save = std::move(onSave);
    // A moved-from std::function is in an unspecified state; clearing it makes hasSaveFunction()
    // false.
    onSave = nullptr;
    // Hidden before the save runs, so an editor opened again from inside the save stays visible.
    setVisible(false);
    // An empty text is passed on too: CLEAN, then CONFIRM, saves "".
    if (save)
        save(pendingText);
}

bool ShortcutEditOverlay::keyPressed(const juce::KeyPress& key)
{
    // The plain control keys are tested before recording, so they cannot become shortcuts
    // themselves.
    if (isPlain(key, juce::KeyPress::escapeKey))
    {
        leaveWithoutSaving();
        return true;
    }
    if (isPlain(key, juce::KeyPress::returnKey))
    {
        // triggerClick() posts the click, so confirm() runs after this method has returned.
        confirmButton.triggerClick();
        return true;
    }
    if (isPlain(key, juce::KeyPress::backspaceKey) || isPlain(key, juce::KeyPress::deleteKey))
    {
        pendingText.clear();
        repaint();
        return true;
    }
    const auto text = desktopShortcutTextForKey(key);
    // A key without a shortcut text keeps the pending one and is left for other components to
    // handle.
    if (text.isEmpty())
        return false;
    pendingText = text;
    repaint();
    return true;
}

juce::Rectangle<int> ShortcutEditOverlay::panelBounds() const
{
    const int w = getWidth();
    // At an overlay width of 800 the panel is 520 wide at x 140; at 400 it is 364 wide at x 18.
    const int panelWidth = std::min(w, 556) - 36;
    return { (w - panelWidth) / 2, (getHeight() - shortcutPanelHeight) / 2, panelWidth, shortcutPanelHeight };
}

void ShortcutEditOverlay::resized()
{
    const auto panel = panelBounds();
    const int inner = std::max(0, panel.getWidth() - 40);
    const int closeWidth = std::min(inner, 40);
    closeButton.setBounds(panel.getX() + 20 + inner - closeWidth, panel.getY() + 16, closeWidth, 40);

    // Filled from the right: CONFIRM, then CANCEL, then CLEAN, each up to 104 with 10 between.
    juce::Rectangle<int> row(panel.getX() + 20, panel.getY() + 184, inner, 38);
    // A narrow panel takes width from CLEAN first: with an inner width of 250, CONFIRM and CANCEL
    // keep 104 each and CLEAN gets 22.
    const auto fromRight = [&row](int wanted) { return row.removeFromRight(std::min(wanted, row.getWidth())); };
    confirmButton.setBounds(fromRight(104));
    fromRight(10);
    cancelButton.setBounds(fromRight(104));
    fromRight(10);
    cleanButton.setBounds(fromRight(104));
}

void ShortcutEditOverlay::paint(juce::Graphics& g)
{
    using R = ui::ThemeColourRole;
    const auto panel = panelBounds();
    paintModalBackdropAndCard(g, theme, getLocalBounds(), panel, 0.86f);
    const int inner = std::max(0, panel.getWidth() - 40);
    const int x = panel.getX();
    const int y = panel.getY();

    const auto title = "EDIT SHORTCUT - " + actionLabel;
    // The 44 are the close button's 40 and a gap of 4.
    const int titleWidth = std::max(0, inner - 44);
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, title, { x + 20, y + 16, titleWidth, 40 },
                       fittedSettingsSpacedFont(monoFont(15.0f, juce::Font::bold), title, titleWidth, 0.82f), 1.0f);
    g.setColour(theme.colour(R::secondaryText));
    drawLeftSpacedText(g, "SHORTCUT", { x + 20, y + 78, inner, 20 },
                       fittedSettingsSpacedFont(monoFont(10.5f, juce::Font::bold), "SHORTCUT", inner, 0.82f), 1.0f);

    const juce::Rectangle<float> field(static_cast<float>(x + 20), static_cast<float>(y + 106),
                                       static_cast<float>(inner), 56.0f);
    g.setColour(theme.colour(R::inactiveControlBackground));
    g.fillRoundedRectangle(field, 6.0f);
    g.setColour(theme.colour(R::inactiveControlBorder));
    g.drawRoundedRectangle(field, 6.0f, 1.0f);

    // The prompt is for display and stays out of pendingText, so it cannot be saved.
    const bool empty = pendingText.isEmpty();
    const auto text = empty ? juce::String("PRESS SHORTCUT") : pendingText;
    // The text is inset by 14 on each side of the field, and its width stops at 0.
    const int textWidth = std::max(inner, 28) - 28;
    g.setColour(theme.colour(empty ? R::secondaryText : R::accent));
    drawCentredSpacedText(g, text, { x + 34, y + 106, textWidth, 56 },
                          fittedSettingsSpacedFont(monoFont(empty ? 12.0f : 18.0f, juce::Font::bold), text, textWidth,
                                                   0.82f),
                          1.0f);
}

} // namespace nolk::desktop
