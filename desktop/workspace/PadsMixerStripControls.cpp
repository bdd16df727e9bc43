/*
 * Describes the six channel strip controls in one switch and reads their stored values in another.
 * The default lane and the undo name both draw on these, so a control keeps one label, id and
 * curve throughout. A new edit kind needs a case in both switches.
 */
#include "desktop/workspace/PadsMixerStripControls.h"

#include "platform/UnicodeText.h"

namespace nolk::desktop
{
namespace
{

using EditKind = DesktopChannelStripComponent::EditKind;
using domain::AutomationCurve;

// The last lane point: 96 bars of 4/4 in quarter-note beats.
constexpr double defaultLaneEndBeat = 384.0;

// Gives values in the units the mix stores, so the volume stays in decibels; switches become 1 or
// 0.
double storedValue(const domain::MixerChannelState& mix, EditKind kind) noexcept
{
    switch (kind)
    {
        case EditKind::pan:
            return mix.pan;
        case EditKind::volume:
            return mix.levelDecibels;
        case EditKind::sendA:
            return mix.sendALevel;
        case EditKind::sendB:
            return mix.sendBLevel;
        case EditKind::mute:
            return mix.muted ? 1.0 : 0.0;
        case EditKind::solo:
            return mix.soloed ? 1.0 : 0.0;
    }
    // Reached for a kind outside the six cases, which then reads as 0.
    return 0.0;
}

} // namespace

domain::MixerChannelState padsStripChannelMix(const domain::PadTrackMixState& mix) noexcept
{
    // Values are matched by position, so this order has to follow the fields of MixerChannelState.
    return { mix.levelDecibels, mix.pan, mix.sendALevel, mix.sendBLevel, mix.muted, mix.soloed };
}

PadsStripControl padsStripControl(EditKind kind) noexcept
{
    switch (kind)
    {
        case EditKind::pan:
            return { "PAN", "mix.pan", AutomationCurve::linear };
        case EditKind::volume:
            return { "VOLUME", "mix.levelDecibels", AutomationCurve::linear };
        case EditKind::sendA:
            return { "SEND A", "mix.sendA", AutomationCurve::linear };
        case EditKind::sendB:
            return { "SEND B", "mix.sendB", AutomationCurve::linear };
        case EditKind::mute:
            return { "MUTE", "mix.mute", AutomationCurve::step };
        case EditKind::solo:
            return { "SOLO", "mix.solo", AutomationCurve::step };
    }
    // The fallback id is an empty string rather than null, so it can safely be turned into a
    // string by callers.
    return { "MIX", "", AutomationCurve::linear };
}

domain::AutomationLane defaultMixerAutomationLane(const domain::MixerChannelState& mix, EditKind kind)
{
    const auto control = padsStripControl(kind);
    const double value = storedValue(mix, kind);
    domain::AutomationLane lane;
    lane.parameterId = control.parameterId;
    lane.curve = control.curve;
    lane.enabled = true;
    // Two equal points keep the lane flat: a volume of -6 dB gives (0, -6) and (384, -6).
    lane.points = { { 0.0, value }, { defaultLaneEndBeat, value } };
    return lane;
}

juce::String mixerControlUndoName(EditKind kind, const juce::String& targetLabel)
{
    return "Change " + juce::String(padsStripControl(kind).label) + " for " + platform::upperCaseText(targetLabel);
}

} // namespace nolk::desktop
