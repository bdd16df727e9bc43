#include "desktop/patterns/PatternPageSelection.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::desktop
{

std::uint64_t playingPatternForPage(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    return session.getActivePlaybackTarget().isPattern() ? engine.getSequencerPlaybackPatternId() : std::uint64_t { 0 };
}

std::uint64_t findPatternForGroupSlot(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                      audio::PadAuditionEngine& engine, int groupIndex, int slot, bool createIfMissing)
{
    if (groupIndex < 0 || groupIndex > 7)
        return 0;
    slot = std::max(0, slot);
    auto id = engine.sequencerPatternEngine().getPatternIdForGroupAt(groupIndex, slot);
    if (id != 0 || !createIfMissing)
        return id;
    std::uint64_t created = 0;
    if (!session.createSequencerPattern(sessionEngine, "PATTERN " + juce::String(slot + 1), created))
        return 0;
    const auto* pattern = engine.sequencerPatternEngine().findPattern(created);
    if (pattern != nullptr && pattern->groupIndex != groupIndex)
        session.setSequencerPatternGroup(sessionEngine, created, groupIndex);
    return created;
}

void playOrActivateChosenPattern(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                 std::uint64_t patternId)
{
    if (session.getActivePlaybackTarget().isPattern())
        session.setSequencerPlaybackPattern(sessionEngine, patternId);
    else
        session.setSequencerActivePattern(sessionEngine, patternId);
}

} // namespace nolk::desktop
