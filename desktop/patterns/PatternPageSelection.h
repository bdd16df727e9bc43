#pragma once

// How the pattern pages (STEPS, PIANO) choose the pattern they edit.
#include <cstdint>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
class EngineSessionSequencer;
} // namespace nolk::runtime

namespace nolk::desktop
{

// The engine's playback pattern while the session plays patterns, else 0: while a pattern
// plays, the page follows it.
std::uint64_t playingPatternForPage(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine);

// The pattern at `slot` (0 or more) of the group, created as "PATTERN <slot + 1>" when there is
// none and `createIfMissing` holds. 0 when the group index is not valid or there is still none.
std::uint64_t findPatternForGroupSlot(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                      audio::PadAuditionEngine& engine, int groupIndex, int slot, bool createIfMissing);

// The chosen pattern becomes the playback pattern while patterns play, else the active one. The
// page records its choice first: the session's notification refreshes the page.
void playOrActivateChosenPattern(runtime::ProjectSession& session, runtime::EngineSessionSequencer& sessionEngine,
                                 std::uint64_t patternId);

} // namespace nolk::desktop
