#pragma once

#include "desktop/controller/undo/PadTrackUndoSnapshot.h"
#include "domain/PitchSemitones.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The name of a pad undo step: the first difference between the two snapshots, in a fixed
// order (source, then mix, then inserts), with the value where the name shows one and the
// pad's label, for example "Change PITCH 0 to +2 for GROUP A PAD 01".
juce::String padUndoTransactionName(const juce::String& label, const PadTrackUndoSnapshot& before,
                                    const PadTrackUndoSnapshot& after);

juce::String loopUndoTransactionName(const domain::LoopSettings& before, const domain::LoopSettings& after,
                                     const juce::String& label);
juce::String voiceUndoTransactionName(const domain::VoiceSettings& before, const domain::VoiceSettings& after,
                                      const juce::String& label);
juce::String characterUndoTransactionName(const domain::CharacterEngineState& before,
                                          const domain::CharacterEngineState& after, const juce::String& label);
juce::String chopCueUndoTransactionName(const domain::ChopCuePoints& before, const domain::ChopCuePoints& after,
                                        const juce::String& label);

// The asset's display name, else the file name of its path, else "sample".
juce::String padSampleName(const domain::AudioSampleSource& sample);
// "+2", "0", "-3".
juce::String pitchName(domain::PitchSemitones pitch);
// "OFF" for 0 or less.
juce::String muteGroupName(int muteGroup);
// A whole number when within 0.05 of one, else one decimal place.
juce::String sampleBpmName(double bpm);
juce::String palloRateModeName(domain::PalloRateMode mode);

} // namespace nolk::desktop
