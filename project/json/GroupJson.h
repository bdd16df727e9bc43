#pragma once

#include "domain/GroupModel.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

// One element of project.json's "groups": "id", "groupIndex", "name", "mix", the optional
// "trackColour", "insertChain", "automation" (only with a lane), then "padTracks".
juce::var serializeGroup(const domain::GroupModel& group);

// Id and index default to each other, and both to 1; the name to "GROUP". Pads are read in
// file order, elements that are not objects skipped; their number, slots and ids are kept as
// the file has them.
domain::GroupModel deserializeGroup(const juce::var& value);

} // namespace nolk::project
