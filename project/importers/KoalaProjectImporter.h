#pragma once

#include "project/ForeignProjectImporter.h"

namespace nolk::project
{

// Imports a Koala Sampler archive (".koala"): up to 64 sample pads on groups A to D with
// their playback values and mix, the bus and master levels, and each sequence as patterns and
// a sequence.
class KoalaProjectImporter final : public ForeignProjectImportFrame
{
public:
    KoalaProjectImporter();

private:
    void convert(ForeignImportContext& context, domain::ProjectModel& project) const override;
};

} // namespace nolk::project
