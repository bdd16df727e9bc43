/*
 * Answers which pattern a page should show or edit, from the session's selection and playback
 * target and the engine's pattern lists. The lookups change nothing; only creating a missing
 * pattern and playing or activating a chosen one do, and both go through the session rather than
 * straight to the engine. Pattern id 0 stands for no pattern throughout.
 */
#include "desktop/patterns/PatternPageSelection.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>

namespace nolk::desktop
{

int selectedPatternGroupIndex(const runtime::ProjectSession& session)
{
    // The selection counts groups from 1 while the pattern code counts from 0: group 3 gives index
    // 2, and a number above 8 gives 7.
    const int number = session.getSelection().groupId.value;
    return number <= 0 ? 0 : std::min(number, 8) - 1;
}

int patternSlotInGroup(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId)
{
    const auto* pattern = patternId != 0 ? patterns.findPattern(patternId) : nullptr;
    if (pattern == nullptr)
        return -1;
    // The pattern itself stores only its group, so its slot is found by comparing ids through that
    // group's list.
    const int count = patterns.getPatternCountForGroup(pattern->groupIndex);
    for (int slot = 0; slot < count; ++slot)
        if (patterns.getPatternIdForGroupAt(pattern->groupIndex, slot) == patternId)
            return slot;
    return -1;
}

bool patternBelongsToGroup(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId, int groupIndex)
{
    const auto* pattern = patternId != 0 ? patterns.findPattern(patternId) : nullptr;
    return pattern != nullptr && pattern->groupIndex == groupIndex;
}

std::uint64_t playingPatternForPage(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    return session.getActivePlaybackTarget().isPattern() ? engine.getSequencerPlaybackPatternId() : std::uint64_t { 0 };
}

std::uint64_t patternToShowForGroup(const audio::PadAuditionEngine& engine, int groupIndex, int slot)
{
    const auto& patterns = engine.sequencerPatternEngine();
    // The engine's current pattern wins over the slot, which is used only when that pattern
    // belongs to another group or does not exist.
    if (const auto current = engine.getSequencerPlaybackPatternId(); patternBelongsToGroup(patterns, current, groupIndex))
        return current;
    return patterns.getPatternIdForGroupAt(groupIndex, std::max(0, slot));
}

std::uint64_t findPatternForGroupSlot(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                      audio::PadAuditionEngine& engine, int groupIndex, int slot, bool createIfMissing)
{
    if (groupIndex < 0 || groupIndex > 7)
        return 0;
    // Done before both the lookup and the naming, so a negative slot finds or creates the first
    // one, "PATTERN 1".
    slot = std::max(0, slot);
    auto id = engine.sequencerPatternEngine().getPatternIdForGroupAt(groupIndex, slot);
    if (id != 0 || !createIfMissing)
        return id;
    std::uint64_t created = 0;
    if (!session.createSequencerPattern(sessionEngine, "PATTERN " + juce::String(slot + 1), created))
        return 0;
    // Creation is not told the wanted group, so the new pattern is looked up again and moved if it
    // landed in a different one.
    const auto* pattern = engine.sequencerPatternEngine().findPattern(created);
    if (pattern != nullptr && pattern->groupIndex != groupIndex)
        session.setSequencerPatternGroup(sessionEngine, created, groupIndex);
    return created;
}

void playOrActivateChosenPattern(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                 std::uint64_t patternId)
{
    // The playback target decides the call: with anything but a pattern as target, the choice only
    // changes the active pattern.
    if (session.getActivePlaybackTarget().isPattern())
        session.setSequencerPlaybackPattern(sessionEngine, patternId);
    else
        session.setSequencerActivePattern(sessionEngine, patternId);
}

} // namespace nolk::desktop
