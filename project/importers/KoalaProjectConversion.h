#pragma once

#include "project/importers/KoalaDecodedProject.h"

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::project
{

class ForeignZipArchive;
struct ForeignImportContext;

// Fills the start model from a decoded Koala project: its name (when the archive names the
// project), tempo, the active sequence as playback target, up to 64 sample pads on groups A
// to D (each distinct sample read from the archive's "sampler/<id>.wav" and written once into
// the package's assets), their playback values and mixes, the group and master levels, and
// the sequencer state. Throws std::runtime_error with the user's sentence when a sample is
// missing, unreadable or cannot be written.
void convertKoalaProject(const KoalaDecodedProject& decoded, ForeignZipArchive& archive,
                         const ForeignImportContext& context, domain::ProjectModel& project);

} // namespace nolk::project
