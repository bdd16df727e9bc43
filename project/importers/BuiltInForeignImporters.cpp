/*
 * Fills the empty importer slots with the built-in ones and leaves a slot the caller has set
 * untouched, so a caller can substitute its own importer for one source and still get the rest.
 */
#include "project/importers/BuiltInForeignImporters.h"

#include "project/importers/KoalaProjectImporter.h"
#include "project/importers/OstraProjectImporter.h"
#include "project/importers/PalloProjectImporter.h"

#include <memory>

namespace nolk::project
{

ForeignProjectImporters withBuiltInImporters(ForeignProjectImporters importers)
{
    if (importers.pallo == nullptr)
        importers.pallo = std::make_shared<const PalloProjectImporter>();

    if (importers.koala == nullptr)
        importers.koala = std::make_shared<const KoalaProjectImporter>();

    if (importers.ostra == nullptr)
        importers.ostra = std::make_shared<const OstraProjectImporter>();

    return importers;
}

} // namespace nolk::project
