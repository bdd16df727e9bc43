#pragma once

#include "desktop/mixer/DesktopInsertEffectEditorModal.h"

namespace nolk::desktop
{

// The floating window of one built-in insert's editor: no native title bar, a fixed size, its
// Content as the only child. The effect id is its key in the holder. Pinned, it stays on top
// and survives the opening of another effect's editor.
class DesktopInsertEffectEditorModal::InternalEffectEditorWindow final : public juce::DocumentWindow
{
public:
    class Content;

    InternalEffectEditorWindow(ui::ThemeSettings& theme, runtime::ProjectSession& session,
                               const runtime::MixerInsertTarget& target, const juce::String& title,
                               const std::string& effectId, Callbacks callbacks);
    ~InternalEffectEditorWindow() override;

    // Keys the Content leaves go to the application's shortcuts.
    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override;
    // The keys belong to the Content. A native window that gets the focus gives it to the
    // window itself (pinning makes a new one), so the window hands it on.
    void focusGained(FocusChangeType cause) override;
    // No frame: the Content, header included, is the whole window.
    juce::BorderSize<int> getBorderThickness() override { return {}; }

    const std::string& getEffectId() const noexcept { return effectId; }
    Content* getContent() const noexcept { return content; }
    bool isPinned() const noexcept { return pinned; }
    // On top while pinned; the PIN toggle shows it.
    void setPinned(bool shouldBePinned);
    // Unpins (no undo step) and hides; the window stays in the holder.
    void closeEditor();

private:
    std::string effectId;
    // Owned by the window as its content component.
    Content* content { nullptr };
    std::function<bool(const juce::KeyPress&)> onShortcutKey;
    bool pinned { false };
};

} // namespace nolk::desktop
