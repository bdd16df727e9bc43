#pragma once

// How the pattern pages (STEPS, PIANO) choose the pattern they edit.
#include <cstdint>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::sequencer
{
class SequencerPatternEngine;
}

namespace nolk::runtime
{
class ProjectSession;
class EngineSessionSequencer;
} // namespace nolk::runtime

namespace nolk::desktop
{

// The index (0..7) of the session's selected group; 0 for a selection without a group.
int selectedPatternGroupIndex(const runtime::ProjectSession& session);

// The pattern's place among its group's patterns; -1 for an unknown pattern or id 0.
int patternSlotInGroup(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId);

// Whether the pattern exists and belongs to the group.
bool patternBelongsToGroup(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId, int groupIndex);

// The engine's playback pattern while the session plays patterns, else 0: while a pattern
// plays, the page follows it.
std::uint64_t playingPatternForPage(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine);

// The pattern at `slot` (0 or more) of the group, created as "PATTERN <slot + 1>" when there is
// none and `createIfMissing` holds. 0 when the group index is not valid or there is still none.
std::uint64_t findPatternForGroupSlot(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                      audio::PadAuditionEngine& engine, int groupIndex, int slot, bool createIfMissing);

// The pattern a page shows for the group when the one it edited is not of that group (after a
// load, an undo, another group chosen), found without changing anything: the engine's current
// pattern when it is of the group, so a loaded project shows the pattern it was saved with; else
// the group's pattern at `slot` (0 or more); 0 when the group has none. Only the user's choice
// makes a pattern current, since with a sequence as the playback target that also refills the
// sequence's lane for the group.
std::uint64_t patternToShowForGroup(const audio::PadAuditionEngine& engine, int groupIndex, int slot);

// The chosen pattern becomes the playback pattern while patterns play, else the active one. The
// page records its choice first: the session's notification refreshes the page.
void playOrActivateChosenPattern(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                 std::uint64_t patternId);

} // namespace nolk::desktop
