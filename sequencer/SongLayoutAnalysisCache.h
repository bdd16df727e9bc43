#pragma once

#include "sequencer/ContentIdentity.h"
#include "sequencer/SongLayoutAnalysis.h"

namespace nolk::sequencer
{

class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSongEngine;

// The song's layout analysis, kept with the content stamps of the patterns and the arrangement it
// was made from and made again only once either has changed: views that read the song's loop
// many times a second cost nothing while the song stays as it is. Message thread only.
class SongLayoutAnalysisCache
{
public:
    const SongLayoutAnalysis& analysis(const SequencerSongEngine& song, const SequencerPatternEngine& patterns,
                                       const SequencerArrangementEngine& arrangement);

private:
    bool made = false;
    ContentStamp patternsMadeFrom;
    ContentStamp arrangementMadeFrom;
    SongLayoutAnalysis kept;
};

} // namespace nolk::sequencer
