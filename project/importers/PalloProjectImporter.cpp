/*
 * Works in two steps, decoding the source file into a plain record and then filling the project
 * from it, so a reading error throws before the project is touched.
 */
#include "project/importers/PalloProjectImporter.h"

#include "project/importers/PalloProjectConversion.h"
#include "project/importers/PalloProjectReader.h"

namespace nolk::project
{

PalloProjectImporter::PalloProjectImporter() : ForeignProjectImportFrame({ "pallo", "PALLO" }) {}

void PalloProjectImporter::convert(ForeignImportContext& context, domain::ProjectModel& project) const
{
    const auto decoded = readPalloProject(context.source, context.limits, context.budget);
    convertPalloProject(decoded, context, project);
}

} // namespace nolk::project
