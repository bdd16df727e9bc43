#pragma once

#include "domain/AutomationState.h"
#include "domain/MixerChannelState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nolk::runtime
{

// Automation points are in beats; the sequencer counts 96 ticks per beat. Ticks before the
// start read as beat 0.
double automationBeatForTick(std::int64_t tick) noexcept;

// The value of the parameter's lane at `beat`: none without an enabled lane with points, or
// for a beat that is not finite. Before the first point and after the last the end values
// hold; a step lane keeps the earlier point's value up to and including the next point's beat.
std::optional<double> automationValueForParameter(const domain::AutomationState& state, const std::string& parameterId,
                                                  double beat);

// Overwrites each mix field whose "mix." lane has a value at `beat`, clamped into the field's
// range (mute and solo are on from 0.5); the other fields keep their stored values.
void applyAutomationToMixerState(domain::MixerChannelState& mix, const domain::AutomationState& state, double beat);

} // namespace nolk::runtime
