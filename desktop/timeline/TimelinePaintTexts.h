#pragma once

// The numbers and texts the track area's painters derive from the model: grid subdivision
// thresholds, clip gain and automation value texts, sequence block names and the input
// selector's label. Pure functions, so the tables behind them are tested without painting.
#include "desktop/timeline/TimelineTrackAreaTypes.h"
#include "domain/AutomationParameterDescriptor.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::desktop
{

// Whether a bar of ticksPerBar ticks shows lines every stepTicks at this zoom: only for a step
// strictly inside the bar splitting it at least twice, from 48 px per bar for 2..4 parts, 72 for
// 5..8, 112 for 9..16 and 176 beyond.
bool timelineGridSubdivisionsShown(int pixelsPerBar, std::int64_t stepTicks, std::int64_t ticksPerBar) noexcept;

// "0 dB", "+3 dB", "-2.5 dB": one decimal, none for a whole number, "+" for a positive gain.
juce::String timelineAudioClipGainText(float gainDb);

// "ON"/"OFF" for a toggle; otherwise 2 decimals on a range up to 2 wide, else 1, trailing zeros
// and point dropped, the unit after a blank.
juce::String timelineAutomationValueText(const domain::AutomationParameterDescriptor& descriptor, double value);

// The name trimmed and upper-cased; a blank name reads "SEQUENCE <number>".
juce::String timelineSequenceNameLabel(const juce::String& name, int sequenceNumber);

// The label of an audio track's input selector: a known choice's label; otherwise "1/2" for a
// stereo device pair on channel 0, "3M" for mono device channel 2, "INPUT" for no source, and
// any other id upper-cased.
juce::String timelineInputSelectorLabel(const juce::String& sourceId,
                                        const std::vector<RecordingInputSourceChoice>& choices);

} // namespace nolk::desktop
