#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// One pad in detail: identity, source kind, mix, active inserts, then the settings of the
// first source it holds (sample, instrument plug-in, MIDI instrument). Group and pad are the
// 1-based numbers the tools take; a pad the project lacks throws the tools' no-pad error.
juce::var padResult(const runtime::ProjectSession& session, std::int64_t groupIndex, std::int64_t padIndex);

} // namespace nolk::desktop
