#pragma once

#include "audio/engine/SequencerStateDocument.h"
#include "sequencer/ArrangementEngineValue.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace nolk::audio
{

class SequencerPlayback;

// The whole sequencer state as a value to keep (an undo step's): the engines' immutable
// patterns, sequences and arrangement runs, shared with the engines and the values kept before,
// and the document's small members. Restoring it gives what loading the text written from it
// gives (SequencerStateDocument::restore). Never changed once kept.
struct SequencerStateValue
{
    // The song name, transport and playback source as the document writes them.
    juce::var settings;
    sequencer::SequencerPatternEngine::Kept patterns;
    std::vector<std::shared_ptr<const sequencer::Sequence>> sequences;
    std::shared_ptr<const sequencer::ArrangementEngineValue> arrangement;
};

// Keeps the sequencer state as values that share with the one kept before what an edit between
// them left alone. One thread at a time.
class SequencerStateValueKeeper
{
public:
    std::shared_ptr<const SequencerStateValue> keep(const SequencerPlayback& playback,
                                                    const SequencerStateDocument::Transport& transport);

private:
    sequencer::ArrangementEngineValueKeeper arrangement;
};

} // namespace nolk::audio
