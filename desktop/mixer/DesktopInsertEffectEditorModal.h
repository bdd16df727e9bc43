#pragma once

#include "desktop/pluginhost/PluginWindowControlButton.h"
#include "desktop/pluginhost/PluginWindowToggle.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/AutomationLane.h"
#include "domain/AutomationState.h"
#include "domain/InsertEffectState.h"
#include "domain/MidiMappedParameter.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// Keeps the floating editor windows of the built-in insert effects: opens one per effect,
// keeps at most one unpinned window, hands them the automation playback position and destroys
// them. Hosted plug-in inserts never come here. The holder itself stays hidden. An empty
// callback is never called. Message thread only.
class DesktopInsertEffectEditorModal : public juce::Component
{
public:
    class InternalEffectEditorWindow;
    // The header's controls are those of the plug-in windows: same look, same behaviour.
    using InternalEffectWindowCloseButton = PluginWindowControlButton;
    using InternalEffectWindowToggle = PluginWindowToggle;

    // What an editor window does outside itself; each window gets copies, in this order.
    struct Callbacks
    {
        std::function<bool()> onTogglePlayback;
        std::function<void(juce::String)> onBeginUndoGesture;
        std::function<void()> onFinishUndoGesture;
        std::function<void()> onCancelUndoGesture;
        std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> onRecordUndoAction;
        std::function<void(const DesktopAutomationFocusRequest&)> onFocusAutomation;
        std::function<void(const domain::MidiMappedParameter&)> onMidiLearn;
        std::function<bool(const juce::KeyPress&)> onShortcutKey;
    };

    static constexpr int windowWidth = 560;
    static constexpr int windowHeight = 372;

    // Space in an editor window (the transport's play override).
    std::function<bool()> onTogglePlayback;
    // A project-snapshot undo gesture: opened under a name, finished under that name, dropped.
    std::function<void(juce::String)> onBeginUndoGesture;
    std::function<void()> onFinishUndoGesture;
    std::function<void()> onCancelUndoGesture;
    // Records an already performed action as a new named step.
    std::function<void(std::unique_ptr<juce::UndoableAction>, juce::String)> onRecordUndoAction;
    // The application's keyboard shortcuts; true when handled.
    std::function<bool(const juce::KeyPress&)> onShortcutKey;
    std::function<void(const DesktopAutomationFocusRequest&)> onFocusAutomation;
    std::function<void(const domain::MidiMappedParameter&)> onMidiLearn;

    // Both must outlive the holder and its windows.
    DesktopInsertEffectEditorModal(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopInsertEffectEditorModal() override;

    // Shows the effect's editor: the window it already has (where it was left), or a new one
    // centred on the screen. Other unpinned editors are destroyed first. Nothing for an effect
    // that is missing or a hosted plug-in.
    void open(const runtime::MixerInsertTarget& target, const juce::String& title, const std::string& effectId);
    const domain::InsertEffectState* findInsertEffect(const runtime::MixerInsertTarget& target,
                                                      const std::string& effectId) const;
    // Destroys every unpinned window of another effect, keeping the order of the rest.
    void closeUnpinnedInternalWindowsExcept(const std::string& effectId);
    // The position whose automation the knobs show; empty when none plays. The same value
    // again touches no window.
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick);
    std::optional<std::int64_t> getAutomationPlaybackTick() const noexcept { return automationPlaybackTick; }

    // The plug-in's descriptive name (else its name), or the built-in type's display name.
    static juce::String effectDisplayName(const domain::InsertEffectState& effect);

    // --- Automation and MIDI learn of effect parameters; none keeps state ---------------------
    // The slot's name in upper case, or "PARAMETER " + (index + 1) for a slot without one.
    static juce::String effectParamName(const domain::InsertEffectState& effect, int index);
    // Whether the index names one of an effect's parameter slots.
    static bool isEffectParamIndex(int index) noexcept;
    // "insert:" + effect id + ":param:" + index: the lane's id and the MIDI target's.
    static std::string insertEffectParamAutomationId(const std::string& effectId, int index);
    static juce::String insertTargetAutomationLabel(const runtime::MixerInsertTarget& target,
                                                    const runtime::ProjectSession& session);
    static juce::String padAutomationLabel(const domain::PadTrackId& id);
    static juce::String groupAutomationLabel(domain::GroupId id);
    // Pads, groups and audio tracks hold lanes; sends and master have none (null, empty, false).
    static const domain::AutomationState* automationStateForInsertTarget(const runtime::ProjectSession& session,
                                                                         const runtime::MixerInsertTarget& target);
    static std::optional<double> automationValueForInsertTarget(const runtime::ProjectSession& session,
                                                                const runtime::MixerInsertTarget& target,
                                                                const std::string& parameterId, std::int64_t tick);
    static std::optional<DesktopAutomationFocusRequest>
    automationFocusRequestForInsertTarget(const runtime::MixerInsertTarget& target, const std::string& parameterId);
    static bool setAutomationLaneForInsertTarget(runtime::ProjectSession& session,
                                                 const runtime::MixerInsertTarget& target, domain::AutomationLane lane);
    static bool removeAutomationLaneForInsertTarget(runtime::ProjectSession& session,
                                                    const runtime::MixerInsertTarget& target,
                                                    const std::string& parameterId);
    // Flat at the parameter's value (within 0..1) from position 0 to 384; empty outside 0..4.
    static domain::AutomationLane defaultInsertEffectAutomationLane(const domain::InsertEffectState& effect,
                                                                    int index);
    static domain::MidiMappedParameter midiMappedParameterForInsertParam(const runtime::MixerInsertTarget& target,
                                                                         const runtime::ProjectSession& session,
                                                                         const domain::InsertEffectState& effect,
                                                                         int index, const juce::String& effectName,
                                                                         const juce::String& parameterName);

    // Every window, shown or hidden, in creation order. The controller refreshes them after
    // undo and redo.
    const std::vector<std::unique_ptr<InternalEffectEditorWindow>>& getWindows() const noexcept { return windows; }
    // Content::refreshFromSession on every window in order, each repainted.
    void refreshWindowsFromSession();

private:
    Callbacks callbacks() const;
    void applyTick(InternalEffectEditorWindow& window);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    std::optional<std::int64_t> automationPlaybackTick;
    std::vector<std::unique_ptr<InternalEffectEditorWindow>> windows;
};

} // namespace nolk::desktop
