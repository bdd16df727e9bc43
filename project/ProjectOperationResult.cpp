/*
 * Fills each new result's document with the default mobile project.
 */
#include "project/ProjectOperationResult.h"

namespace nolk::project
{

ProjectOperationResult::ProjectOperationResult()
    : document(domain::createDefaultMobileProject())
{
}

} // namespace nolk::project
