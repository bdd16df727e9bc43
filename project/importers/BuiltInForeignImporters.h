#pragma once

#include "project/ForeignProjectImporter.h"

namespace nolk::project
{

// `importers` with every slot left empty given the importer built into the application.
ForeignProjectImporters withBuiltInImporters(ForeignProjectImporters importers);

} // namespace nolk::project
