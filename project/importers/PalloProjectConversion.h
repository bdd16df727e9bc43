#pragma once

#include "domain/InsertEffectChain.h"
#include "project/importers/PalloDecodedProject.h"

#include <string>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::project
{

struct ForeignImportContext;

// Fills the start model from a decoded Pallo project: tempo, the song as playback target,
// the 32 pads as sample pads 1 to 8 of groups A to D (each distinct sample written once into
// the package's assets), their mixes and insert chains, the bank and master chains, and the
// sequencer state. Throws std::runtime_error with the user's sentence when a sample does not
// decode or cannot be written.
void convertPalloProject(const PalloDecodedProject& decoded, const ForeignImportContext& context,
                         domain::ProjectModel& project);

// Appends the insert that a Pallo effect of `type` with this one control stands for, or
// nothing for a neutral control or a type that cannot be an insert. `tempo` sets delay times.
void appendPalloInsertEffect(domain::InsertEffectChain& chain, int type, const std::string& id, float control,
                             double tempo);

// The inserts of an effect's six slots ("<prefix>-slot-1".."6"), then its single effect
// ("<prefix>-legacy") unless a slot already added that type.
domain::InsertEffectChain makePalloInsertChain(const PalloEffect& effect, const std::string& idPrefix, double tempo);

} // namespace nolk::project
