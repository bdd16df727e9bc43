/*
 * Checks only that three text fields are non-empty; their contents are not inspected.
 */
#include "domain/ExternalPluginInsertState.h"

namespace nolk::domain
{

bool ExternalPluginInsertState::isValid() const noexcept
{
    return ! name.empty() && ! formatName.empty() && ! identifier.empty();
}

} // namespace nolk::domain
