#pragma once

#include "audio/engine/SequencerStateDocument.h"
#include "domain/SharedText.h"
#include "sequencer/ArrangementEngineTextWriter.h"
#include "sequencer/ContentIdentity.h"
#include "sequencer/PatternEngineTextWriter.h"
#include "sequencer/ReusingJsonTextWriter.h"

#include <utility>
#include <vector>

namespace nolk::audio
{

// Writes the sequencer state after each edit at the cost of what the edit changed: a sequencer
// engine (patterns, sequences, arrangement) whose content stamp is the one it last wrote is
// neither built as a tree nor compared, its pieces are taken from the last text; the patterns
// of a changed pattern engine are written pattern by pattern, only the changed parts of the
// changed patterns anew (PatternEngineTextWriter), and a changed arrangement's records run by
// run, only the changed runs anew (ArrangementEngineTextWriter); the other members that are
// built are compared part by part with the last ones (ReusingJsonTextWriter). The text is byte
// for byte the engine's `saveSequencerStateJson()`. One thread at a time.
class SequencerStateTextWriter
{
public:
    domain::SharedText write(const SequencerPlayback& playback, const SequencerStateDocument::Transport& transport);
    void forget();

private:
    sequencer::ReusingJsonTextWriter writer;
    sequencer::PatternEngineTextWriter patternText;
    sequencer::ArrangementEngineTextWriter arrangementText;
    std::vector<std::pair<juce::Identifier, sequencer::ContentStamp>> lastStamps;
};

} // namespace nolk::audio
