#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The window of one hosted plug-in's own editor (or the framework's generic editor when it has
// none or building it fails), with the application's chrome instead of a native title bar: a
// 44-pixel header with close, title, BYPASS and PIN, and a resize grip (see Content).
//
// Built on the message thread by the host, which owns it and destroys it later; a window is
// sized off the desktop and goes on it only through showFromHost, so that nothing reaches the
// plug-in's view before showing attaches it. It is never on top unless pinned (or held for an
// audio drag).
class PluginEditorWindow final : public juce::DocumentWindow
{
public:
    class Content;

    static constexpr int headerHeight = 44;
    static constexpr int sizeWithoutEditorWidth = 720;
    static constexpr int sizeWithoutEditorHeight = 464;
    static constexpr int minimumWidth = 360;
    static constexpr int minimumHeight = 264;
    static constexpr int maximumSize = 4096;

    // The theme and the plug-in must outlive the window. Calls into the plug-in (its name, its
    // editor) that throw are logged and fall back; the window may still throw when the
    // framework cannot build it. setBypassed is empty for an instrument, which then has no
    // BYPASS toggle; it returns whether the change was applied.
    PluginEditorWindow(ui::ThemeSettings& theme, const std::string& effectId, juce::AudioPluginInstance& plugin,
                       bool bypassed, std::function<bool(bool)> setBypassed,
                       std::function<bool()> transportPlayOverride,
                       std::function<bool(const juce::KeyPress&)> shortcutPressed,
                       std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> undoableActionRecorded,
                       std::function<bool(const juce::var&)> canRenderAudioDrag,
                       std::function<bool(const juce::var&, juce::Component&)> startAudioDrag,
                       std::function<void()> onNativeAudioDragStarted, std::function<void(bool)> onVisibilityChanged,
                       std::function<void(const std::string&)> onCloseRequested);
    ~PluginEditorWindow() override;

    // Space without modifiers goes to the transport override alone; any other key is offered to
    // the application's shortcuts.
    bool keyPressed(const juce::KeyPress& key) override;
    // The close button and the platform's close: unpins without an undo step, hides the window
    // and tells the host, which destroys it later.
    void closeButtonPressed() override;

    // Puts the window on the desktop (the first time) and shows it in front with the keyboard
    // focus, and tells the host it is visible.
    void showFromHost();

    const std::string& getEffectId() const noexcept { return effectId; }
    const juce::String& getPluginName() const noexcept { return pluginName; }
    Content* getContent() const noexcept { return content; }
    bool isPinned() const noexcept { return pinned; }
    // Whether this is the window of that instance.
    bool edits(const juce::AudioPluginInstance& candidate) const noexcept { return &candidate == editedPlugin; }

    // The PIN toggle's click: flips the pin state and records it as an undo step.
    void togglePinnedFromUser();
    // The pin state an undo step restores; on top while pinned.
    void setPinnedState(bool shouldBePinned);
    // Held on top (and in front) for an audio drag, whatever the pin state; back to the pin
    // state when the hold ends.
    void setKeptOnTopForAudioDrag(bool kept);
    bool isKeptOnTopForAudioDrag() const noexcept { return keptOnTopForAudioDrag; }

private:
    void applyAlwaysOnTop();

    ui::ThemeSettings& theme;
    std::string effectId;
    const juce::AudioPluginInstance* editedPlugin;
    juce::String pluginName;
    // Owned by the window as its content component.
    Content* content { nullptr };
    std::function<bool(const juce::KeyPress&)> shortcutPressed;
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> undoableActionRecorded;
    std::function<void(bool)> onVisibilityChanged;
    std::function<void(const std::string&)> onCloseRequested;
    bool pinned { false };
    bool keptOnTopForAudioDrag { false };
};

// Posts a check that only logs, when it is delivered, whether the window still exists
// ("editor window async alive effect=<id>"); nothing for one destroyed before.
void postEditorWindowLivenessCheck(PluginEditorWindow& window);

} // namespace nolk::desktop
