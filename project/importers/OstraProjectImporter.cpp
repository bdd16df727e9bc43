/*
 * Ties the Ostra import together: the archive is parsed with a callback that writes each sample
 * into the package, then the decoded project is converted. The conversion must come second, since
 * the asset map is complete only once parsing has returned.
 */
#include "project/importers/OstraProjectImporter.h"

#include "project/importers/ForeignZipArchive.h"
#include "project/importers/OstraProjectConversion.h"
#include "project/importers/OstraProjectReader.h"

namespace nolk::project
{

OstraProjectImporter::OstraProjectImporter() : ForeignProjectImportFrame({ "ostra", "OSTRA" }) {}

void OstraProjectImporter::convert(ForeignImportContext& context, domain::ProjectModel& project) const
{
    ForeignZipArchive archive(context, ostraMessages::unreadable);
    // Each sample goes into the package as soon as it is read.
    OstraAssetImport assets(context);
    const auto decoded = parseOstraProjectArchive(archive, [&](const OstraPad& pad, const std::string& bytes)
                                                  { assets.take(pad, bytes); });
    convertOstraProject(decoded, assets.assets(), context, project);
}

} // namespace nolk::project
