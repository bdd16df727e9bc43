/*
 * Keeps a group strip and a pad strip in step with the session's current selection. configure()
 * sets the fixed look; refresh() then sets visibility and fills both strips with names, inserts,
 * mix values and meters. The tick passed to refresh() decides the source of the mix: with one, the
 * session's automated state is preferred, otherwise the stored mix is shown. effectiveMixTick()
 * derives such a tick from playback and transport.
 */
#include "desktop/workspace/PadsMixerStripDisplay.h"

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "desktop/workspace/PadsMixerStripControls.h"
#include "desktop/workspace/PadsMixerStripNames.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{
namespace
{


// Shared by both strips, which is why pad mixes are converted to the channel form first. The strip
// takes floats, so the model's values are narrowed here.
void showValues(DesktopChannelStripComponent& strip, const domain::MixerChannelState& mix,
                const audio::MixerStereoPeak& meter)
{
    strip.setSendLevels(static_cast<float>(mix.sendALevel), static_cast<float>(mix.sendBLevel));
    strip.setPan(static_cast<float>(mix.pan));
    strip.setVolumeDecibels(static_cast<float>(mix.levelDecibels));
    strip.setMuteSolo(mix.muted, mix.soloed);
    strip.setMeterLevels(meter.left, meter.right);
}

} // namespace

PadsMixerStripDisplay::PadsMixerStripDisplay(runtime::ProjectSession& projectSession,
                                             DesktopChannelStripComponent& group, DesktopChannelStripComponent& pad,
                                             const PadsStripMeterLevels& levels)
    : session(projectSession), groupStrip(group), padStrip(pad), meterLevels(levels)
{
}

void PadsMixerStripDisplay::configure()
{
    groupStrip.setChannelKind(DesktopChannelStripComponent::ChannelKind::group);
    groupStrip.setMouseCursor(juce::MouseCursor::NormalCursor);
    groupStrip.setAddInsertEnabled(true);
    // The divider separates the group strip from the pad strip to its right.
    groupStrip.setShowsDivider(true);

    padStrip.setChannelKind(DesktopChannelStripComponent::ChannelKind::pad);
    padStrip.setMouseCursor(juce::MouseCursor::NormalCursor);
    padStrip.setAddInsertEnabled(true);
    padStrip.setSelected(true);
}

// The automation playback tick outranks the transport: with 960 from playback and a playhead at
// 480, the result is 960. Without it, the playhead counts only while playing or counting in. A
// stopped transport gives no tick, which leads to the stored mix.
std::optional<std::int64_t> PadsMixerStripDisplay::effectiveMixTick(
    std::optional<std::int64_t> automationPlaybackTick, const std::optional<PadsStripTransport>& transport)
{
    if (automationPlaybackTick.has_value())
        return automationPlaybackTick;
    if (transport.has_value() && (transport->playing || transport->countingIn))
        return transport->playheadTick;
    return std::nullopt;
}

domain::MixerChannelState PadsMixerStripDisplay::effectiveMixForGroup(const domain::GroupModel& group,
                                                                      std::optional<std::int64_t> tick) const
{
    // Both conditions must hold: there is a tick and the session has an automated state for this
    // group at that tick. Failing either, the stored mix is used.
    if (tick.has_value())
        if (auto automated = session.automatedMixStateForGroup(group.id(), *tick))
            return *automated;
    return group.mixState();
}

domain::MixerChannelState PadsMixerStripDisplay::effectiveMixForPad(const domain::PadTrackModel& pad,
                                                                    std::optional<std::int64_t> tick) const
{
    if (tick.has_value())
        if (auto automated = session.automatedMixStateForPad(pad.id(), *tick))
            return *automated;
    // A pad stores a different mix type, so the fallback is converted, whereas the automated state
    // already has the channel form.
    return padsStripChannelMix(pad.mixState());
}

void PadsMixerStripDisplay::refresh(bool onPadsPage, bool applyingStripEdit, std::optional<std::int64_t> tick)
{
    // Visibility is set before the early return, so a page change takes effect even in the middle
    // of a strip edit.
    groupStrip.setVisible(onPadsPage);
    padStrip.setVisible(onPadsPage);
    // During a strip edit the strip holds what the user is dragging; the next refresh catches up.
    if (!onPadsPage || applyingStripEdit)
        return;
    showGroup(tick);
    showPad(tick);
}

void PadsMixerStripDisplay::showGroup(std::optional<std::int64_t> tick)
{
    const auto* group = session.selectedGroup();
    if (group == nullptr)
    {
        // Without a selected group the insert target is cleared and nothing else is touched; the
        // name, inserts and values last shown stay on the strip.
        groupStrip.setInsertTarget(std::nullopt);
        return;
    }

    runtime::MixerInsertTarget target;
    target.kind = runtime::MixerInsertTarget::Kind::Group;
    target.groupId = group->id();
    groupStrip.setInsertTarget(target);
    groupStrip.setChannelName(padsStripGroupDisplayName(*group));
    groupStrip.setTargetLabel(padsStripGroupLabel(*group));
    groupStrip.setInsertEffects(padsStripInsertRows(group->insertChain()));
    // Group meters are looked up by the group's index, pad meters by the pad's id.
    showValues(groupStrip, effectiveMixForGroup(*group, tick), padsStripGroupMeterLevel(meterLevels, group->groupIndex()));
}

void PadsMixerStripDisplay::showPad(std::optional<std::int64_t> tick)
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
    {
        padStrip.setInsertTarget(std::nullopt);
        return;
    }

    // The target carries the pad's id, so insert actions on the strip refer to the pad selected at
    // this refresh; a changed selection needs another refresh.
    padStrip.setInsertTarget(runtime::MixerInsertTarget::pad(pad->id()));
    padStrip.setChannelName(padsStripPadDisplayName(*pad));
    padStrip.setTargetLabel(padsStripPadLabel(session, pad->id()));
    padStrip.setInsertEffects(padsStripInsertRows(pad->insertChain()));
    showValues(padStrip, effectiveMixForPad(*pad, tick), padsStripPadMeterLevel(meterLevels, pad->id()));
}

} // namespace nolk::desktop
