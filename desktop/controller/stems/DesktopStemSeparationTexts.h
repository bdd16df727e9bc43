#pragma once

#include "audio/samples/LalalAiStemSeparationService.h"
#include "ui/pads/StemSeparationTargetNames.h"

#include <juce_core/juce_core.h>

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::desktop
{

// The texts and track rules of a stem separation, shared by the pad and timeline separations.

// The user's text for a run that did not succeed.
juce::String timelineStemSeparationFailureMessage(const audio::LalalAiStemSeparationService::Result& result,
                                                  const juce::String& label);
// "back", "instrumental", "no_..." and the like: the rest of the audio, not the stem.
bool isNegativeLalalStemLabel(const juce::String& text);
// Whether a returned track is the requested stem (and not the rest of the audio).
bool isLalalStemResultTrack(ui::StemSeparationTarget target, const audio::LalalAiStemSeparationService::Track& track);
// The sample's name, else the pad's name, else "PAD 07" for slot 7.
juce::String padStemSeparationSourceName(const domain::PadTrackModel& pad);
// "Separate VOCAL for <SOURCE>".
juce::String padStemSeparationUndoTransactionName(const juce::String& sourceName, ui::StemSeparationTarget target);
// "<source> VOCAL" for the stem track, "<source> NO VOCAL" for the rest.
juce::String timelineStemSeparationTrackDisplayName(const juce::String& sourceName, ui::StemSeparationTarget target,
                                                    const audio::LalalAiStemSeparationService::Track& track);

} // namespace nolk::desktop
