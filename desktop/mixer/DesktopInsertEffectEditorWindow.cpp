/*
 * Builds and runs the window around one effect editor. The constructor creates the Content, hands
 * it to the window and gives it the keyboard focus; from then on key presses it leaves go to the
 * shortcut callback. Closing unpins and hides, so the object and its Content live on until the
 * window is destroyed.
 */
#include "desktop/mixer/DesktopInsertEffectEditorWindow.h"

#include "desktop/mixer/DesktopInsertEffectEditorContent.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopInsertEffectEditorModal::InternalEffectEditorWindow::InternalEffectEditorWindow(
    ui::ThemeSettings& theme, runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
    const juce::String& title, const std::string& editedEffectId, Callbacks callbacks)
    : juce::DocumentWindow(title, theme.colour(ui::ThemeColourRole::appBackground), 0, true),
      effectId(editedEffectId),
      onShortcutKey(callbacks.onShortcutKey)
{
    // The Content draws the header itself.
    setUsingNativeTitleBar(false);
    setTitleBarHeight(0);

    // The callbacks are moved away here; onShortcutKey was copied in the initialiser list, which
    // runs before this body.
    content = new Content(theme, *this, session, target, title, effectId, std::move(callbacks));
    setContentOwned(content, true);
    setResizable(false, false);
    centreWithSize(windowWidth, windowHeight);
    setVisible(true);
    content->grabKeyboardFocus();
}

DesktopInsertEffectEditorModal::InternalEffectEditorWindow::~InternalEffectEditorWindow()
{
    // The Content holds a reference to this window, so it is deleted while the window's own
    // members still exist, not later in the base destructor.
    clearContentComponent();
    content = nullptr;
}

bool DesktopInsertEffectEditorModal::InternalEffectEditorWindow::keyPressed(const juce::KeyPress& key)
{
    return onShortcutKey ? onShortcutKey(key) : false;
}

void DesktopInsertEffectEditorModal::InternalEffectEditorWindow::focusGained(FocusChangeType)
{
    if (content != nullptr && content->isShowing())
        content->grabKeyboardFocus();
}

void DesktopInsertEffectEditorModal::InternalEffectEditorWindow::closeButtonPressed()
{
    closeEditor();
}

void DesktopInsertEffectEditorModal::InternalEffectEditorWindow::setPinned(bool shouldBePinned)
{
    if (pinned == shouldBePinned)
        return;
    // Stored before the native call, so code that runs during it already reads the new state.
    pinned = shouldBePinned;
    setAlwaysOnTop(pinned);
    if (content != nullptr)
        content->showPinned(pinned);
}

void DesktopInsertEffectEditorModal::InternalEffectEditorWindow::closeEditor()
{
    // Closing drops the pin without an undo step.
    setPinned(false);
    setVisible(false);
}

} // namespace nolk::desktop
