/*
 * Reruns the song analysis only when a content stamp differs from the one stored with the last
 * result. The returned reference points into the cache, so a later call can change what it shows.
 */
#include "sequencer/SongLayoutAnalysisCache.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSongEngine.h"

namespace nolk::sequencer
{

const SongLayoutAnalysis& SongLayoutAnalysisCache::analysis(const SequencerSongEngine& song,
                                                            const SequencerPatternEngine& patterns,
                                                            const SequencerArrangementEngine& arrangement)
{
    const auto patternsNow = patterns.contentStamp();
    const auto arrangementNow = arrangement.contentStamp();
    // On the first call the stored stamps are mere defaults, so made forces the analysis whatever
    // they compare to.
    if (! made || patternsNow != patternsMadeFrom || arrangementNow != arrangementMadeFrom)
    {
        kept = song.analyse(patterns, arrangement);
        patternsMadeFrom = patternsNow;
        arrangementMadeFrom = arrangementNow;
        made = true;
    }
    return kept;
}

} // namespace nolk::sequencer
