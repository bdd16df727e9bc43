#include "project/importers/KoalaProjectImporter.h"

#include "project/importers/ForeignZipArchive.h"
#include "project/importers/KoalaProjectConversion.h"
#include "project/importers/KoalaProjectReader.h"

namespace nolk::project
{

KoalaProjectImporter::KoalaProjectImporter() : ForeignProjectImportFrame({ "koala", "Koala" }) {}

void KoalaProjectImporter::convert(ForeignImportContext& context, domain::ProjectModel& project) const
{
    // Opened once: the documents and the samples come from the same checked archive.
    ForeignZipArchive archive(context, koalaMessages::unreadable);
    const auto decoded = parseKoalaProjectArchive(archive);
    convertKoalaProject(decoded, archive, context, project);
}

} // namespace nolk::project
