#pragma once

#include "project/ForeignProjectImporter.h"

namespace nolk::project
{

// Imports an Ostra archive (".ostra"): 32 sample pads on slots 1 to 8 of groups A to D with
// their playback values and mix, each segment as patterns and a sequence, and in song mode
// the song as sequence blocks.
class OstraProjectImporter final : public ForeignProjectImportFrame
{
public:
    OstraProjectImporter();

private:
    void convert(ForeignImportContext& context, domain::ProjectModel& project) const override;
};

} // namespace nolk::project
