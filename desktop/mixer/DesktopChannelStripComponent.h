#pragma once

#include "runtime/MixerInsertTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// One mixer channel strip: fader with meter, pan, sends A and B, mute and solo, the INSERTS
// list and an automation menu per control. Until the mixer's own drawing arrives it holds the
// values its owner writes and reports the user's edits through its callbacks; it paints
// nothing and counts the areas it was asked to repaint, so an owner's refresh can be seen to
// leave unchanged parts alone.
class DesktopChannelStripComponent : public juce::Component
{
public:
    // The controls an edit or an automation menu refers to.
    enum class EditKind : int
    {
        PAN = 0,
        VOLUME = 1,
        SEND_A = 2,
        SEND_B = 3,
        MUTE = 4,
        SOLO = 5,
    };

    // One row of the INSERTS list.
    struct InsertRowState
    {
        juce::String displayName;
        bool bypassed = false;
        std::string effectId;

        bool operator==(const InsertRowState&) const = default;
    };

    // An insert dragged out of a strip, as the drop target decodes it.
    struct InsertDragPayload
    {
        runtime::MixerInsertTarget sourceTarget;
        std::string effectId;
        juce::String name;
        int sourceIndex = 0;
    };

    // The parts of the strip that are repainted on their own.
    enum class Area : int
    {
        whole = 0,
        sendControls,
        pan,
        faderAndMeter,
        muteSoloButtons,
        meter,
        count
    };

    // Values closer than this are the same value.
    static constexpr float valueTolerance = 0.0001f;
    static constexpr float minimumVolumeDecibels = -96.0f;
    static constexpr float maximumVolumeDecibels = 12.0f;

    explicit DesktopChannelStripComponent(ui::ThemeSettings& theme);
    ~DesktopChannelStripComponent() override;

    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay) { optionsMenuOverlay = overlay; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }

    void paint(juce::Graphics&) override {}

    // --- State its owner writes; each setter repaints only when something changed ----------
    // 0 pad, 1 group, 2 audio track; higher values are the output strips.
    void setChannelKind(int kind);
    int channelKind() const noexcept { return kind; }
    void setShowsInsertAddButton(bool shows);
    bool showsInsertAddButton() const noexcept { return insertAddButtonShown; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const noexcept { return highlightedLook; }
    void setDrawsRightDivider(bool draws);
    bool drawsRightDivider() const noexcept { return rightDivider; }
    void setChannelName(const juce::String& name);
    const juce::String& channelName() const noexcept { return name; }
    // Also becomes the component identifier.
    void setAutomationTargetLabel(const juce::String& label);
    const juce::String& automationTargetLabel() const noexcept { return targetLabel; }
    void setInsertTarget(std::optional<runtime::MixerInsertTarget> target);
    const std::optional<runtime::MixerInsertTarget>& insertTarget() const noexcept { return target; }

    // Ignores a list equal to the current one; false then.
    bool setInsertEffects(std::vector<InsertRowState> rows);
    const std::vector<InsertRowState>& insertRows() const noexcept { return rows; }
    int activeInsertCount() const noexcept { return activeInserts; }

    // Both stored when either differs; clamped to 0..1.
    void setSendLevels(float sendA, float sendB);
    float sendALevel() const noexcept { return sendA; }
    float sendBLevel() const noexcept { return sendB; }
    void repaintSendControls();
    // Clamped to -1..+1.
    void setPan(float pan);
    float pan() const noexcept { return panValue; }
    // Clamped to -96..+12 dB.
    void setVolumeDecibels(float decibels);
    float volumeDecibels() const noexcept { return volume; }
    void setMuteSolo(bool muted, bool soloed);
    bool isMuted() const noexcept { return muted; }
    bool isSoloed() const noexcept { return soloed; }
    // Each channel clamped to 0..1; not-a-number counts as 0.
    void setMeterLevel(float left, float right);
    float meterLeft() const noexcept { return meterLevelLeft; }
    float meterRight() const noexcept { return meterLevelRight; }

    // How often each area was asked to repaint since construction.
    int repaintCount(Area area) const noexcept { return repaints[static_cast<std::size_t>(area)]; }
    int totalRepaintCount() const noexcept;

    // --- What the user did, in this order; every member may be empty ----------------------
    std::function<void()> onChannelNameClicked;
    std::function<void(float)> onPanChanged;
    std::function<void(float)> onVolumeChanged;
    std::function<void(float)> onSendAChanged;
    std::function<void(float)> onSendBChanged;
    std::function<void(bool)> onMuteChanged;
    std::function<void(bool)> onSoloChanged;
    // Once when the user starts changing a control, and when the change is complete.
    std::function<void(EditKind)> onEditGestureBegin;
    std::function<void()> onEditGestureEnd;
    std::function<void()> onAddInsert;
    std::function<void(int row)> onOpenInsert;
    std::function<void(int row)> onToggleInsertBypass;
    std::function<void(int row)> onRemoveInsert;
    std::function<void(int row)> onChangeInsert;
    // `to` is an insertion position 0..row count.
    std::function<void(int from, int to)> onMoveInsert;
    std::function<void(const InsertDragPayload&, int position)> onInsertDropped;
    // Without it the name cannot be edited.
    std::function<void(const juce::String&)> onRenameChannel;
    std::function<void(EditKind)> onAddAutomation;
    std::function<bool(EditKind)> onHasAutomation;
    std::function<void(EditKind)> onRemoveAutomation;
    std::function<void(EditKind)> onRequestMidiMap;

protected:
    ui::ThemeSettings& theme;

private:
    void repaintArea(Area area);

    ui::DropdownMenuOverlay* optionsMenuOverlay = nullptr;
    int kind = 0;
    bool insertAddButtonShown = true;
    bool highlightedLook = false;
    bool rightDivider = false;
    juce::String name { "PAD" };
    juce::String targetLabel;
    std::optional<runtime::MixerInsertTarget> target;
    std::vector<InsertRowState> rows;
    int activeInserts = 0;
    float sendA = 0.0f;
    float sendB = 0.0f;
    float panValue = 0.0f;
    float volume = 0.0f;
    bool muted = false;
    bool soloed = false;
    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    std::array<int, static_cast<std::size_t>(Area::count)> repaints {};
};

} // namespace nolk::desktop
