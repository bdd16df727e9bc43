/*
 * Records an edit; the unsigned generation wraps to 0 on overflow.
 */
#include "runtime/ProjectRevision.h"

namespace nolk::runtime
{

void ProjectRevision::markChanged() noexcept
{
    dirty = true;
    ++generation;
}

} // namespace nolk::runtime
