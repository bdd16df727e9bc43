#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "audio/engine/MixerMeterSnapshot.h"
#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/mixer/DesktopMixerOutputSection.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/AutomationLane.h"
#include "domain/GroupId.h"
#include "domain/InsertEffectChain.h"
#include "domain/MidiMappedParameter.h"
#include "domain/MixerChannelState.h"
#include "domain/PadTrackId.h"
#include "domain/PadTrackMixState.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"
#include "ui/controls/SettingsScrollBarLookAndFeel.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}
namespace nolk::domain
{
class AudioTrackModel;
class GroupModel;
class PadTrackModel;
}
namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// The MIXER page: one strip per group that has pads with content, that group's pads while it
// is expanded, then every audio and instrument track, in a horizontally scrolling row; the
// SEND A, SEND B and MASTER section sits over the row's right end. It reads the project
// through the session and owns no model data: structural notifications rebuild the strips,
// parameter notifications only push new values into them. Every edit on a strip runs inside
// a named project-snapshot undo gesture of the controller, reached through the host hooks.
// Message thread only.
class DesktopMixerWorkspace final : public juce::Component,
                                    private ui::ThemeListener,
                                    private runtime::ProjectSession::Listener,
                                    private juce::Timer
{
public:
    using ChannelKind = DesktopChannelStripComponent::ChannelKind;
    using EditKind = DesktopChannelStripComponent::EditKind;
    using InsertRowState = DesktopChannelStripComponent::InsertRowState;
    using InsertDragPayload = DesktopChannelStripComponent::InsertDragPayload;

    static constexpr int meterTimerHz = 24;

    // What one dynamic strip was built from; built once per rebuild, never updated.
    struct DynamicChannel
    {
        ChannelKind kind = ChannelKind::pad;
        domain::GroupId groupId {};
        domain::PadTrackId padTrackId;
        std::uint64_t audioTrackId = 0;
        juce::String name;
        juce::String targetLabel;
        std::vector<InsertRowState> insertRows;
        float sendALevel = 0.0f;
        float sendBLevel = 0.0f;
        float pan = 0.0f;
        float levelDecibels = 0.0f;
        audio::MixerStereoPeak meterLevels;
        int groupIndex = -1;
        int globalPadIndex = -1;
        bool selected = false;
        bool expanded = false;
        bool mono = false;
        bool muted = false;
        bool soloed = false;
    };

    // --- Host hooks; each may be empty ---------------------------------------------------------
    std::function<void(runtime::MixerInsertTarget, juce::String label)> onOpenInsertChooser;
    std::function<void(runtime::MixerInsertTarget, juce::String label, std::string effectId)> onOpenInsertEditor;
    std::function<void(runtime::MixerInsertTarget, juce::String label, std::string effectId)> onOpenInsertChanger;
    std::function<void(juce::String name)> onBeginProjectUndoGesture;
    std::function<void()> onFinishProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGesture;
    std::function<void(DesktopAutomationFocusRequest)> onFocusAutomation;
    std::function<void(domain::MidiMappedParameter)> onMidiLearn;

    DesktopMixerWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopMixerWorkspace() override;

    // --- Structure and values -------------------------------------------------------------------
    // Replaces every dynamic strip with new ones built from the project; keeps the scroll position.
    void rebuildDynamicStrips();
    // Pushes the current (or automated) values, insert rows and meters into every strip.
    void refreshMixerValues();
    std::vector<DynamicChannel> collectChannels();

    // Its meters run at 24 Hz while it has an engine and shows; removing the engine zeroes them.
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    // Strips show automation evaluated at this tick while it is set; a change refreshes them.
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick);
    std::optional<std::int64_t> getAutomationPlaybackTick() const noexcept { return automationPlaybackTick; }
    // Also handed to the output strips and to every dynamic strip, now and when built.
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay);
    ui::DropdownMenuOverlay* getMenuOverlay() const noexcept { return menuOverlay; }

    // --- Meters ----------------------------------------------------------------------------------
    void smoothMeterSnapshot(const audio::MixerMeterSnapshot& input) noexcept;
    void refreshMeterValues();
    const audio::MixerMeterSnapshot& meterValues() const noexcept { return smoothedMeters; }
    bool meterTimerRunning() const { return isTimerRunning(); }
    // One timer tick as the timer runs it: the engine's meters folded in and shown.
    void runMeterTick();

    // --- Inspection -------------------------------------------------------------------------------
    int dynamicStripCount() const noexcept { return static_cast<int>(dynamicStrips.size()); }
    DesktopChannelStripComponent& dynamicStrip(int index) { return *dynamicStrips.at(static_cast<std::size_t>(index)); }
    const std::vector<DynamicChannel>& channels() const noexcept { return dynamicChannels; }
    DesktopMixerOutputSection& outputSectionComponent() noexcept { return outputSection; }
    juce::Viewport& stripViewport() noexcept { return viewport; }
    juce::Component& stripContentComponent() noexcept { return stripContent; }
    bool isGroupExpanded(domain::GroupId id) const { return expandedGroups.count(id.value) != 0; }

    // --- Labels -----------------------------------------------------------------------------------
    static juce::String mixerControlUndoName(EditKind kind, const juce::String& targetLabel);
    static juce::String channelTargetLabel(ChannelKind kind, const juce::String& name);
    static juce::String groupAutomationLabel(domain::GroupId id);
    static juce::String padUndoLabel(const domain::PadTrackId& id);
    static juce::String audioTrackName(const domain::AudioTrackModel& track);
    juce::String insertEffectUndoLabel(const runtime::MixerInsertTarget& target, int row) const;
    juce::String insertTargetUndoLabel(const runtime::MixerInsertTarget& target) const;
    static runtime::MixerInsertTarget sendInsertTarget(int send);
    static juce::String groupName(const domain::GroupModel& group);
    static juce::String padName(const domain::PadTrackModel& pad);
    static juce::String padAutomationLabel(const domain::PadTrackId& id);
    static std::vector<InsertRowState> insertRowsFor(const domain::InsertEffectChain& chain);

    // --- Channel records --------------------------------------------------------------------------
    DynamicChannel makeGroupChannel(const domain::GroupModel& group, int usedPadCount, bool expanded) const;
    DynamicChannel makePadChannel(const domain::GroupModel& group, const domain::PadTrackModel& pad,
                                  bool selected) const;
    DynamicChannel makeAudioTrackChannel(const domain::AudioTrackModel& track) const;

    // --- Channel edits ----------------------------------------------------------------------------
    void toggleGroup(domain::GroupId id);
    void updatePadPan(const domain::PadTrackId& id, float pan);
    void updatePadVolume(const domain::PadTrackId& id, float decibels);
    void updatePadSend(const domain::PadTrackId& id, bool sendA, float level);
    void updatePadMuted(const domain::PadTrackId& id, bool muted);
    void updatePadSoloed(const domain::PadTrackId& id, bool soloed);
    void updateGroupMix(domain::GroupId id, const std::function<void(domain::MixerChannelState&)>& change);
    void updateAudioTrackMix(std::uint64_t trackId, const std::function<void(domain::MixerChannelState&)>& change);
    void renamePadChannel(const domain::PadTrackId& id, const juce::String& newName);
    void renameAudioTrackChannel(std::uint64_t trackId, const juce::String& newName);

    // --- Insert chains ------------------------------------------------------------------------------
    void openInsertChooser(runtime::MixerInsertTarget target, juce::String label);
    void openInsertEditor(runtime::MixerInsertTarget target, juce::String label, int row);
    void openInsertChanger(runtime::MixerInsertTarget target, juce::String label, int row);
    void toggleInsertBypassed(runtime::MixerInsertTarget target, int row);
    void removeInsertEffect(runtime::MixerInsertTarget target, int row);
    // `insertionIndex` counts positions before the move; one that keeps the order does nothing.
    void moveInsertEffect(runtime::MixerInsertTarget target, int fromRow, int insertionIndex);
    void duplicateInsertEffect(const InsertDragPayload& payload, runtime::MixerInsertTarget destination, int position);

    // --- Automation lanes of the strips' mix parameters -------------------------------------------
    // Flat at the stored value from beat 0 to beat 384; MUTE and SOLO as 1 or 0 on a step curve.
    static domain::AutomationLane defaultMixerAutomationLane(const domain::MixerChannelState& mix, EditKind kind);
    // Hands a sendable request to the timeline; drops any other.
    void requestAutomationFocus(DesktopAutomationFocusRequest request);
    // Add makes the default lane as one named step (an existing lane is only shown), then asks
    // the timeline to show it; remove is one named step and shows nothing. Ids are taken by
    // value: the lane change rebuilds the strip whose callback holds them.
    void addGroupMixerAutomation(domain::GroupId id, EditKind kind);
    void removeGroupMixerAutomation(domain::GroupId id, EditKind kind);
    bool groupMixerAutomationExists(domain::GroupId id, EditKind kind) const;
    void requestGroupMixerMidiMap(domain::GroupId id, EditKind kind);
    void addPadMixerAutomation(domain::PadTrackId id, EditKind kind);
    void removePadMixerAutomation(domain::PadTrackId id, EditKind kind);
    bool padMixerAutomationExists(domain::PadTrackId id, EditKind kind) const;
    void requestPadMixerMidiMap(domain::PadTrackId id, EditKind kind);
    void addAudioTrackMixerAutomation(std::uint64_t trackId, EditKind kind);
    void removeAudioTrackMixerAutomation(std::uint64_t trackId, EditKind kind);
    bool audioTrackMixerAutomationExists(std::uint64_t trackId, EditKind kind) const;
    void requestAudioTrackMixerMidiMap(std::uint64_t trackId, EditKind kind);

    // --- MIDI learn --------------------------------------------------------------------------------
    void requestMidiMap(domain::MidiMappedParameter parameter);
    void requestSendMixerMidiMap(int send, EditKind kind);
    void requestMasterMixerMidiMap(EditKind kind);

    // --- Component ------------------------------------------------------------------------------------
    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void themeChanged() override;
    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId) override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectMixerChanged(runtime::ProjectSession&) override;
    void projectMixerParametersChanged(runtime::ProjectSession&) override;
    void projectInsertEffectParametersChanged(runtime::ProjectSession&, runtime::MixerInsertTarget, const std::string&,
                                              int) override;
    void timerCallback() override;

    void applyMeterTimerRule();
    void bindOutputSectionCallbacks();
    void bindStripCallbacks(DesktopChannelStripComponent& strip, const DynamicChannel& channel);
    void configureStrip(DesktopChannelStripComponent& strip, const DynamicChannel& channel, bool last);
    std::optional<std::int64_t> evaluationTick() const;
    void refreshOutputSection();
    void refreshChannel(DesktopChannelStripComponent& strip, const DynamicChannel& channel,
                        std::optional<std::int64_t> tick);
    audio::MixerStereoPeak meterFor(const DynamicChannel& channel) const noexcept;
    audio::MixerStereoPeak audioTrackPeak(std::uint64_t trackId) const noexcept;
    void updatePadMix(const domain::PadTrackId& id, const std::function<void(domain::PadTrackMixState&)>& change);
    void updateMasterMix(const std::function<void(domain::MixerChannelState&)>& change);
    void updateSendMix(int send, const std::function<void(domain::MixerChannelState&)>& change);
    // Writes one mix state with `applyingMixEdit` held, so the notifications only refresh.
    void applyMixEdit(const std::function<void()>& write);
    // Begins the named gesture, runs the session edit, then finishes (and refreshes) or cancels.
    void runInsertEdit(const juce::String& name, const std::function<bool()>& edit);
    void beginGesture(const juce::String& name);
    void finishGesture();
    void cancelGesture();
    juce::String audioTrackWindowLabel(std::uint64_t trackId) const;
    struct LaneOwner;
    std::optional<LaneOwner> groupLaneOwner(domain::GroupId id) const;
    std::optional<LaneOwner> padLaneOwner(const domain::PadTrackId& id) const;
    std::optional<LaneOwner> audioTrackLaneOwner(std::uint64_t trackId) const;
    void addMixerAutomation(const std::optional<LaneOwner>& owner, EditKind kind);
    void removeMixerAutomation(const std::optional<LaneOwner>& owner, EditKind kind);
    void requestOwnerMidiMap(const std::optional<LaneOwner>& owner, EditKind kind);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    ui::SettingsScrollBarLookAndFeel scrollBarLookAndFeel;
    juce::Component stripContent;
    juce::Viewport viewport;
    DesktopMixerOutputSection outputSection;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    std::vector<std::unique_ptr<DesktopChannelStripComponent>> dynamicStrips;
    std::vector<DynamicChannel> dynamicChannels;
    std::optional<std::int64_t> automationPlaybackTick;
    std::set<std::uint16_t> expandedGroups;
    audio::PadAuditionEngine* engine = nullptr;
    audio::MixerMeterSnapshot smoothedMeters {};
    bool applyingMixEdit = false;
};

} // namespace nolk::desktop
