/*
 * Moves the given model into the document, which holds it by value.
 */
#include "project/ProjectDocument.h"

#include <utility>

namespace nolk::project
{

ProjectDocument::ProjectDocument(domain::ProjectModel model)
    : projectModel(std::move(model))
{
}

} // namespace nolk::project
