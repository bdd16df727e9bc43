/*
 * Takes over a project's identity text without checking it.
 */
#include "domain/ProjectId.h"

#include <utility>

namespace nolk::domain
{

ProjectId::ProjectId(std::string textToUse) : text(std::move(textToUse)) {}

} // namespace nolk::domain
