/*
 * Builds the desktop window around a hosted plug-in's editor and keeps its visibility, pin state
 * and keyboard handling. The constructor obtains an editor through guarded calls, hands it to a
 * Content component and sizes the window, still off the desktop; showFromHost then puts it on
 * screen. Pinning and the hold for an audio drag are separate flags that meet in applyAlwaysOnTop.
 * User actions flow back to the host through callbacks for closing, visibility and undo, which may
 * each be empty.
 */
#include "desktop/pluginhost/PluginEditorWindow.h"

#include "desktop/commands/DesktopWindowPinUndo.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/PluginCallGuard.h"
#include "desktop/pluginhost/PluginEditorWindowContent.h"
#include "desktop/pluginhost/PluginWindowKeys.h"
#include "desktop/pluginhost/SafeProcessorName.h"
#include "platform/UnicodeText.h"
#include "ui/theme/ThemeSettings.h"

#include <exception>

namespace nolk::desktop
{

namespace
{
// Runs a call into the plug-in or its editor; an exception is logged as event + " plugin=" +
// the plug-in's name (+ " message=" + text) and reported as false.
template <typename Call>
bool callEditorStep(Call&& call, juce::AudioPluginInstance& plugin, const char* event, const char* nameContext)
{
    try
    {
        call();
        return true;
    }
    catch (const std::exception& exception)
    {
        logPluginRuntime(juce::String(event) + " plugin=" + safeProcessorName(plugin, nameContext)
                         + " message=" + juce::String(exception.what()));
    }
    catch (...)
    {
        logPluginRuntime(juce::String(event) + " plugin=" + safeProcessorName(plugin, nameContext));
    }
    return false;
}

// The plug-in's own editor, else the framework's generic one, else none.
std::unique_ptr<juce::AudioProcessorEditor> createEditorFor(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool hasEditor = false;
    // If hasEditor throws, the flag stays false and createEditorIfNeeded is not tried. JUCE
    // returns an already active editor instead of making a second one, and the result is owned
    // from here on, so an instance may have only one such owner at a time.
    if (callEditorStep([&] { hasEditor = plugin.hasEditor(); }, plugin, "hasEditor exception", "has-editor")
        && hasEditor)
        callEditorStep([&] { editor.reset(plugin.createEditorIfNeeded()); }, plugin, "createEditor exception",
                       "create-editor");
    if (editor != nullptr)
        return editor;

    // Reached when the plug-in has no editor, returns null or throws. The generic editor moves
    // into the result only once its limits are set, so a failure on the way leaves null, which the
    // constructor accepts.
    callEditorStep(
        [&] {
            auto generic = std::make_unique<juce::GenericAudioProcessorEditor>(plugin);
            generic->setResizeLimits(220, 300, 1000, 10000);
            editor = std::move(generic);
        },
        plugin, "generic editor exception", "generic-editor");
    return editor;
}
} // namespace

// The shortcut callback is copied into the window here and moved into the content further down,
// because both handle keys; the callbacks that only the content uses are just moved on.
PluginEditorWindow::PluginEditorWindow(
    ui::ThemeSettings& themeSettings, const std::string& pluginEffectId, juce::AudioPluginInstance& plugin,
    bool bypassed, std::function<bool(bool)> setBypassed, std::function<bool()> transportPlayOverride,
    std::function<bool(const juce::KeyPress&)> shortcutPressedCallback,
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> undoableActionRecordedCallback,
    std::function<bool(const juce::var&)> canRenderAudioDrag,
    std::function<bool(const juce::var&, juce::Component&)> startAudioDrag,
    std::function<void()> onNativeAudioDragStarted, std::function<void(bool)> visibilityChanged,
    std::function<void(const std::string&)> closeRequested)
    // Off the desktop until the host shows it: see showFromHost.
    : juce::DocumentWindow(safeProcessorName(plugin, "editor-window-title"),
                           themeSettings.colour(ui::ThemeColourRole::appBackground), 0, false),
      theme(themeSettings),
      effectId(pluginEffectId),
      editedPlugin(&plugin),
      pluginName(safeProcessorName(plugin, "editor-window-plugin-name")),
      shortcutPressed(shortcutPressedCallback),
      undoableActionRecorded(std::move(undoableActionRecordedCallback)),
      onVisibilityChanged(std::move(visibilityChanged)),
      onCloseRequested(std::move(closeRequested))
{
    // The content draws the header itself.
    setUsingNativeTitleBar(false);
    setTitleBarHeight(0);

    auto editor = createEditorFor(plugin);
    int width = sizeWithoutEditorWidth;
    int height = sizeWithoutEditorHeight;
    if (editor != nullptr)
    {
        // A dimension the editor leaves at zero keeps its default. An editor of 600 by 400 asks
        // for a window of 600 by 444, the header being added to the height; one of 600 by 0 gives
        // 600 by 464.
        if (editor->getWidth() > 0)
            width = editor->getWidth();
        if (editor->getHeight() > 0)
            height = editor->getHeight() + headerHeight;
    }

    content = new Content(theme, *this, pluginName, std::move(editor), bypassed, std::move(setBypassed),
                          std::move(transportPlayOverride), std::move(shortcutPressedCallback),
                          std::move(canRenderAudioDrag), std::move(startAudioDrag),
                          std::move(onNativeAudioDragStarted));
    setContentOwned(content, true);
    setResizable(true, false);
    setResizeLimits(minimumWidth, minimumHeight, maximumSize, maximumSize);
    setSize(width, height);
    centreWithSize(getWidth(), getHeight());
}

PluginEditorWindow::~PluginEditorWindow()
{
    // The content goes first, and the plug-in's editor with it.
    juce::String ignored;
    // The content's destructor reads the effect id through its window reference, so it has to run
    // while this class's members still exist; left to the base class it would run after they are
    // gone. The guard matters because an exception leaving a destructor ends the program.
    callGuarded([this] { clearContentComponent(); }, {},
                "editor window destroy exception effect=" + juce::String::fromUTF8(effectId.c_str()), ignored);
    content = nullptr;
}

bool PluginEditorWindow::keyPressed(const juce::KeyPress& key)
{
    // Gives the conditional below a second const lvalue, so the override is passed by reference
    // and not copied. It is fetched from the content on each key, so one installed by
    // replaceHostCallbacks applies here as well.
    static const std::function<bool()> noOverride;
    if (const auto result = pluginWindowKeyResult(
            key, content != nullptr ? content->getTransportPlayOverride() : noOverride, shortcutPressed))
        return *result;
    return juce::Component::keyPressed(key);
}

void PluginEditorWindow::closeButtonPressed()
{
    // Closing always unpins; that is no undo step.
    if (pinned)
    {
        // Sets the flag directly, because togglePinnedFromUser would record an undo step. A hold
        // for an audio drag is a separate flag and survives this.
        pinned = false;
        applyAlwaysOnTop();
        if (content != nullptr)
            content->showPinned(false);
    }
    setVisible(false);
    // The host gets one notice: the close request stands in for the visibility change, which is
    // sent only when no close callback is set.
    if (onCloseRequested)
        onCloseRequested(effectId);
    else if (onVisibilityChanged)
        onVisibilityChanged(false);
}

void PluginEditorWindow::showFromHost()
{
    // A hosted editor attaches its plug-in's view when it first shows and passes its size on
    // only after that; until then the plug-in's framework may still run the view on a thread of
    // its own. So the window is sized off the desktop and goes on it here, where showing it
    // attaches the view first and sizes it next, all on this thread.
    if (! isOnDesktop())
        addToDesktop();
    setVisible(true);
    toFront(true);
    // Focus can only be taken by a component that is showing, so this follows setVisible. The
    // content gets it because it is the component that asks for keyboard focus.
    if (content != nullptr)
        content->grabKeyboardFocus();
    if (onVisibilityChanged)
        onVisibilityChanged(true);
}

void PluginEditorWindow::togglePinnedFromUser()
{
    const bool before = pinned;
    // The change is made before anything is recorded, so the toggle also works without an undo
    // recorder.
    setPinnedState(! before);
    if (! undoableActionRecorded)
        return;
    // The name tells the new state: with before false it starts "Change PIN to ON for".
    const juce::String name = "Change PIN to " + juce::String(before ? "OFF" : "ON") + " for "
                            + platform::upperCaseText(pluginName) + " insert";
    undoableActionRecorded(makeWindowPinUndoAction(*this, before, ! before,
                                                   [](juce::Component& window, bool pinned) {
                                                       // The cast relies on the component handed to this
                                                       // setter being the window given as the first
                                                       // argument. The setter records nothing, so restoring
                                                       // a state adds no further undo step.
                                                       static_cast<PluginEditorWindow&>(window).setPinnedState(pinned);
                                                   }),
                           name);
}

void PluginEditorWindow::setPinnedState(bool shouldBePinned)
{
    if (pinned == shouldBePinned)
        return;
    pinned = shouldBePinned;
    applyAlwaysOnTop();
    if (content != nullptr)
        content->showPinned(pinned);
}

void PluginEditorWindow::setKeptOnTopForAudioDrag(bool kept)
{
    if (keptOnTopForAudioDrag == kept)
        return;
    keptOnTopForAudioDrag = kept;
    applyAlwaysOnTop();
}

void PluginEditorWindow::applyAlwaysOnTop()
{
    // Either flag is enough. When a drag hold ends, a pinned window stays on top and an unpinned
    // one drops back.
    setAlwaysOnTop(pinned || keptOnTopForAudioDrag);
}

void postEditorWindowLivenessCheck(PluginEditorWindow& window)
{
    // The id is copied now because the window may be gone on delivery; SafePointer turns null when
    // its component is deleted, so the check never touches a dead window.
    juce::MessageManager::callAsync(
        [alive = juce::Component::SafePointer<PluginEditorWindow>(&window),
         effectId = juce::String::fromUTF8(window.getEffectId().c_str())] {
            if (alive != nullptr)
                logPluginRuntime("editor window async alive effect=" + effectId);
        });
}

} // namespace nolk::desktop
