#pragma once

#include "desktop/pluginhost/PluginEditorWindow.h"
#include "desktop/pluginhost/PluginWindowControlButton.h"
#include "desktop/pluginhost/PluginWindowToggle.h"
#include "ui/theme/ThemeListener.h"

namespace nolk::desktop
{

class PluginEditorWindowTestAccess;

// The whole inside of a plug-in window: it draws the header and the outline, lays out the
// close button, the title, BYPASS, PIN, the editor below the header and the corner grip,
// moves the window by its header, forwards keys (its own and the editor's) and turns the
// application's own drags of renderable audio into native audio-file drags. Message thread.
class PluginEditorWindow::Content final : public juce::Component,
                                          public juce::DragAndDropTarget,
                                          private ui::ThemeListener,
                                          private juce::KeyListener
{
public:
    // Resizes the window from the bottom-right corner within the window's limits; the editor
    // takes its new size when the grip is released.
    class ResizeHandle final : public juce::Component, private ui::ThemeListener
    {
    public:
        ResizeHandle(ui::ThemeSettings& theme, PluginEditorWindow& window, Content& content);
        ~ResizeHandle() override;

        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDrag(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override;

    private:
        void themeChanged() override;

        ui::ThemeSettings& theme;
        PluginEditorWindow& window;
        Content& content;
        juce::Rectangle<int> startBounds;
    };

    // Takes the editor, which may be empty. setBypassed is empty for an instrument: no BYPASS.
    Content(ui::ThemeSettings& theme, PluginEditorWindow& window, juce::String pluginName,
            std::unique_ptr<juce::AudioProcessorEditor> editor, bool bypassed, std::function<bool(bool)> setBypassed,
            std::function<bool()> transportPlayOverride, std::function<bool(const juce::KeyPress&)> shortcutPressed,
            std::function<bool(const juce::var&)> canRenderAudioDrag,
            std::function<bool(const juce::var&, juce::Component&)> startAudioDrag,
            std::function<void()> onNativeAudioDragStarted);
    ~Content() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }
    const std::function<bool()>& getTransportPlayOverride() const noexcept { return transportPlayOverride; }
    // Shows the window's pin state on the PIN toggle.
    void showPinned(bool pinned);
    // Lays the editor out below the header at the content's size (after a grip resize).
    void commitEditorSize();
    // A host's open of this window again: the new bypass setter (an empty one hides BYPASS), the
    // bypass state to show and the new transport override; the old ones are destroyed.
    void replaceHostCallbacks(bool bypassed, std::function<bool(bool)> setBypassed,
                              std::function<bool()> transportPlayOverride);
    // Shows the insert's bypass state on BYPASS without calling the setter.
    void showBypassed(bool bypassed);

private:
    friend class nolk::desktop::PluginEditorWindowTestAccess;

    // Keys pressed in the plug-in's editor: those the application does not take stay there.
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void themeChanged() override;
    void tryStartNativeAudioDrag(const SourceDetails& details);
    void bypassClicked();
    juce::String windowEffectId() const;

    ui::ThemeSettings& theme;
    PluginEditorWindow& window;
    juce::String pluginName;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::ComponentDragger dragger;
    PluginWindowControlButton closeButton;
    ResizeHandle resizeHandle;
    PluginWindowToggle bypassToggle;
    PluginWindowToggle pinToggle;
    std::function<bool(bool)> setBypassed;
    std::function<bool()> transportPlayOverride;
    std::function<bool(const juce::KeyPress&)> shortcutPressed;
    std::function<bool(const juce::var&)> canRenderAudioDrag;
    std::function<bool(const juce::var&, juce::Component&)> startAudioDrag;
    std::function<void()> onNativeAudioDragStarted;
    juce::Rectangle<int> titleArea;
    bool headerDragActive { false };
    // From a successful native drag start until a drop here or 5 s later.
    bool nativeDragActive { false };

    // Ends the native-drag hold once, unless a drop ended it first. Owned, so that nothing is
    // left pending once the content is gone.
    struct NativeDragHoldTimer final : juce::Timer
    {
        explicit NativeDragHoldTimer(Content& owner) : content(owner) {}
        void timerCallback() override;
        Content& content;
    };
    NativeDragHoldTimer nativeDragHold { *this };
};

} // namespace nolk::desktop
