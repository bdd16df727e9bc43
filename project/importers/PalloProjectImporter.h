#pragma once

#include "project/ForeignProjectImporter.h"

namespace nolk::project
{

// Imports a Pallo phone project (".pallo"): its 32 pads with their embedded samples, the
// effects as insert chains, the patterns, sequences and song.
class PalloProjectImporter final : public ForeignProjectImportFrame
{
public:
    PalloProjectImporter();

private:
    void convert(ForeignImportContext& context, domain::ProjectModel& project) const override;
};

} // namespace nolk::project
