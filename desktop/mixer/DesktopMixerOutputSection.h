#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
struct MixerStereoPeak;
}
namespace nolk::domain
{
struct MixerChannelState;
}
namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The fixed right-hand block of the MIXER page: SEND A, SEND B and MASTER on a rounded panel.
// It holds no project data: its owner pushes mix states, meters and insert rows in and learns
// of every edit on the three strips through the callbacks below, tagged with the send (0 for
// SEND A, 1 for SEND B) where it concerns one. Each callback may be empty.
class DesktopMixerOutputSection final : public juce::Component, private ui::ThemeListener
{
public:
    using EditKind = DesktopChannelStripComponent::EditKind;
    using InsertDragPayload = DesktopChannelStripComponent::InsertDragPayload;
    using InsertRowState = DesktopChannelStripComponent::InsertRowState;

    enum StripIndex
    {
        sendAStrip = 0,
        sendBStrip = 1,
        masterStrip = 2,
    };

    std::function<void(float pan)> onMasterPanChanged;
    std::function<void(float decibels)> onMasterVolumeChanged;
    std::function<void(bool muted)> onMasterMuteChanged;
    std::function<void(int send, float pan)> onSendPanChanged;
    std::function<void(int send, float decibels)> onSendVolumeChanged;
    std::function<void(int send, bool muted)> onSendMuteChanged;
    std::function<void(int send, EditKind)> onSendEditGestureStarted;
    std::function<void(EditKind)> onMasterEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void(int send)> onSendAddInsertClicked;
    std::function<void(int send, int row)> onSendInsertClicked;
    std::function<void(int send, int row)> onSendInsertBypassToggled;
    std::function<void(int send, int row)> onSendInsertRemoveClicked;
    std::function<void(int send, int row)> onSendInsertChangeClicked;
    std::function<void(int send, int fromRow, int insertionIndex)> onSendInsertMoved;
    std::function<void(int send, InsertDragPayload, int insertionIndex)> onSendInsertDropped;
    std::function<void(int send, EditKind)> onSendMapMidi;
    std::function<void()> onMasterAddInsertClicked;
    std::function<void(int row)> onMasterInsertClicked;
    std::function<void(int row)> onMasterInsertBypassToggled;
    std::function<void(int row)> onMasterInsertRemoveClicked;
    std::function<void(int row)> onMasterInsertChangeClicked;
    std::function<void(int fromRow, int insertionIndex)> onMasterInsertMoved;
    std::function<void(InsertDragPayload, int insertionIndex)> onMasterInsertDropped;
    std::function<void(EditKind)> onMasterMapMidi;

    explicit DesktopMixerOutputSection(ui::ThemeSettings& theme);
    ~DesktopMixerOutputSection() override;

    // MASTER's pan, level, meter and mute; its sends and solo are not shown.
    void setMasterMix(const domain::MixerChannelState& state, const audio::MixerStereoPeak& peak);
    // Send 0 or 1: pan, level and mute; the meter is left alone. Other indexes change nothing.
    void setSendMix(int send, const domain::MixerChannelState& state);
    void setSendInsertEffects(int send, std::vector<InsertRowState> rows);
    void setMasterInsertEffects(std::vector<InsertRowState> rows);

    DesktopChannelStripComponent& strip(StripIndex index) noexcept { return *strips[static_cast<std::size_t>(index)]; }
    const DesktopChannelStripComponent& strip(StripIndex index) const noexcept
    {
        return *strips[static_cast<std::size_t>(index)];
    }
    DesktopChannelStripComponent& sendStrip(int send) noexcept { return strip(send == 0 ? sendAStrip : sendBStrip); }
    DesktopChannelStripComponent& masterStripComponent() noexcept { return strip(masterStrip); }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void themeChanged() override;
    void bindMasterCallbacks();
    void configureSendInsertCallbacks(DesktopChannelStripComponent& strip, bool isSendA);

    ui::ThemeSettings& theme;
    std::array<std::unique_ptr<DesktopChannelStripComponent>, 3> strips;
};

} // namespace nolk::desktop
