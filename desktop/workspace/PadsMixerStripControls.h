#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "domain/AutomationLane.h"
#include "domain/MixerChannelState.h"
#include "domain/PadTrackMixState.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::desktop
{

// What a strip control is called and which automation parameter it moves.
struct PadsStripControl
{
    const char* label;       // "VOLUME"; "MIX" for a kind outside the six controls
    const char* parameterId; // "mix.levelDecibels"; empty for a kind outside them
    domain::AutomationCurve curve;
};

// The channel fields of a pad's mix, without its output route.
domain::MixerChannelState padsStripChannelMix(const domain::PadTrackMixState& mix) noexcept;

PadsStripControl padsStripControl(DesktopChannelStripComponent::EditKind kind) noexcept;

// A lane flat at the control's stored value from beat 0 to beat 384 (MUTE and SOLO as 1 or 0
// on a step curve); a kind without a parameter gives a lane without an id.
domain::AutomationLane defaultMixerAutomationLane(const domain::MixerChannelState& mix,
                                                  DesktopChannelStripComponent::EditKind kind);

// "Change VOLUME for GROUP A": the control's label and the target label upper-cased.
juce::String mixerControlUndoName(DesktopChannelStripComponent::EditKind kind, const juce::String& targetLabel);

} // namespace nolk::desktop
