#pragma once

#include "domain/ProjectModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::project
{

// The most inserts that may be active (not bypassed) in one project; the validator refuses
// more and a loaded project is brought within it.
inline constexpr int maximumActiveInsertEffects = 32;

// Repairs a freshly read project needs before anything uses it.

// "GROUP " followed by the index's letter (1 is A, 26 is Z), or by the index in decimal
// past 26: the name a filler group takes.
std::string fillerGroupName(std::uint16_t groupIndex);

// Appends filler groups until the project has four: each takes the smallest unused group id
// and the smallest unused group index, is named by fillerGroupName, and has a neutral mix,
// no inserts or colour, and 16 empty pads.
void completeGroups(domain::ProjectModel& project);

// Bypasses every active insert after the first 32, visiting send A, send B, master, each
// group followed by its pads, then the audio tracks. Every chain goes back through its
// owner's setter, which keeps the automation lanes that still fit it.
void capActiveInsertEffects(domain::ProjectModel& project);

// Empties every pad whose sample file lies behind a symbolic link that leads out of
// `package`: the engine would refuse to play it, and the user would hear a silent pad
// without knowing why. Returns one warning per pad emptied.
std::vector<std::string> emptyPadsWhoseSampleLinksOutside(domain::ProjectModel& project, const juce::File& package);

} // namespace nolk::project
