#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/GroupId.h"
#include "domain/MidiMappedParameter.h"
#include "domain/MixerChannelState.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackMixState.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

namespace nolk::domain
{
struct InsertEffectState;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// Turns what the user does on the PADS-page strips into project edits: each value, insert and
// automation edit is one named undo gesture of the controller (finished when the project
// changed, cancelled when it did not), and the insert windows, automation lanes and MIDI learn
// are requests handed on. A group strip edits the selected group, the pad strip the selected
// pad, both as they are at the moment of the call. Message thread only.
class PadsMixerStripEditing
{
public:
    using EditKind = DesktopChannelStripComponent::EditKind;
    using InsertDragPayload = DesktopChannelStripComponent::InsertDragPayload;

    struct Ports
    {
        runtime::ProjectSession& session;
        // True only while a mix edit is written: the strips' refresh then leaves them alone.
        bool& applyingStripEdit;
        std::function<void()> refreshStrips;
        // The controller's hooks, looked up at call time; each may be empty.
        std::function<void(juce::String name)> beginProjectGesture;
        std::function<void()> finishProjectGesture;
        std::function<void()> cancelProjectGesture;
        std::function<void(runtime::MixerInsertTarget, juce::String word)> chooseInsert;
        std::function<void(runtime::MixerInsertTarget, juce::String word, std::string effectId)> editInsert;
        std::function<void(runtime::MixerInsertTarget, juce::String word, std::string effectId)> changeInsert;
        // The host's checked requests: an empty lane or parameter never reaches the controller.
        std::function<void(DesktopAutomationFocusRequest)> requestAutomationFocus;
        std::function<void(domain::MidiMappedParameter)> requestMidiMap;
    };

    explicit PadsMixerStripEditing(Ports ports);

    // Fills the strips' edit callbacks; the name click and the rename stay empty, since a
    // PADS-page strip's name cannot be edited.
    void installCallbacks(DesktopChannelStripComponent& groupStrip, DesktopChannelStripComponent& padStrip);

    // "GROUP A" for the selected group, "GROUP" without one; the pad's label as the strip shows it.
    juce::String selectedGroupTargetLabel() const;
    juce::String selectedPadTargetLabel() const;

    // Value edits of the selected channel's stored mix (never an automation lane).
    void updateSelectedGroupMix(const std::function<void(domain::MixerChannelState&)>& change);
    void updateSelectedPadMix(const std::function<void(domain::PadTrackMixState&)>& change);
    void beginControlGesture(EditKind kind, const juce::String& targetLabel);
    void endControlGesture();

    // Insert chains.
    void openInsertChooser(runtime::MixerInsertTarget target, juce::String word);
    void openInsertEditor(runtime::MixerInsertTarget target, juce::String word, int index);
    void openInsertChanger(runtime::MixerInsertTarget target, juce::String word, int index);
    void toggleInsertBypassed(runtime::MixerInsertTarget target, int index);
    void removeInsertEffect(runtime::MixerInsertTarget target, int index);
    // `to` is an insertion position 0..size; one that leaves the order as it is does nothing.
    void moveInsertEffect(runtime::MixerInsertTarget target, int from, int to);
    void duplicateInsertEffect(const InsertDragPayload& payload, runtime::MixerInsertTarget destination, int index);

    // Mixer automation lanes and MIDI learn.
    void addGroupMixerAutomation(domain::GroupId groupId, EditKind kind);
    void removeGroupMixerAutomation(domain::GroupId groupId, EditKind kind);
    bool groupMixerAutomationExists(domain::GroupId groupId, EditKind kind) const;
    void requestGroupMixerMidiMap(domain::GroupId groupId, EditKind kind);
    void addPadMixerAutomation(const domain::PadTrackId& padTrackId, EditKind kind);
    void removePadMixerAutomation(const domain::PadTrackId& padTrackId, EditKind kind);
    bool padMixerAutomationExists(const domain::PadTrackId& padTrackId, EditKind kind) const;
    void requestPadMixerMidiMap(const domain::PadTrackId& padTrackId, EditKind kind);

private:
    // The value, name and gesture-end callbacks; `update` takes a change of one mix field.
    template <typename UpdateMix>
    void installValueCallbacks(DesktopChannelStripComponent& strip, UpdateMix update);
    void installInsertCallbacks(DesktopChannelStripComponent& strip, const char* word,
                                std::function<std::optional<runtime::MixerInsertTarget>()> selectedTarget);
    void beginGesture(const juce::String& name);
    // Finishes the open gesture when the edit changed the project, else cancels it.
    void closeGesture(bool changed);
    // The same, then the strips show the changed chain at once.
    void closeInsertGesture(bool changed);
    bool applyMixEdit(const std::function<bool()>& write);
    const domain::InsertEffectState* insertAt(const runtime::MixerInsertTarget& target, int index) const;
    void openInsertWindow(const std::function<void(runtime::MixerInsertTarget, juce::String, std::string)>& port,
                          runtime::MixerInsertTarget target, juce::String word, int index);

    Ports ports;
    // A control gesture spans a whole drag: begun once, then closed once.
    bool controlGestureOpen = false;
    // Whether a value edit of the open control gesture changed the project.
    bool controlGestureChanged = false;
};

} // namespace nolk::desktop
