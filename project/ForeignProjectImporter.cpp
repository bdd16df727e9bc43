#include "project/ForeignProjectImporter.h"

namespace nolk::project
{

ForeignProjectImporter::~ForeignProjectImporter() = default;

} // namespace nolk::project
