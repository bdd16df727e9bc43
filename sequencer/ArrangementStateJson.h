#pragma once

// The records of the arrangement's member of the sequencer state ("Arrangement") as values, one
// by one: what the engine's own `saveToVar` writes in its lists, for writers that write the
// records one at a time.
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/AudioLane.h"
#include "sequencer/LocalPadPhrase.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/PadLane.h"
#include "sequencer/SequenceBlock.h"

#include <juce_core/juce_core.h>

namespace nolk::sequencer::arrangementstate
{

juce::var padLaneVar(const PadLane& lane);
juce::var padClipVar(const PadClip& clip);
juce::var sequenceBlockVar(const SequenceBlock& block);
juce::var localPhraseVar(const LocalPadPhrase& phrase);
juce::var audioAssetVar(const AudioAssetMetadata& metadata);
juce::var audioLaneVar(const AudioLane& lane);
juce::var audioClipVar(const AudioClip& clip);
juce::var midiClipVar(const MidiClip& clip);

} // namespace nolk::sequencer::arrangementstate
