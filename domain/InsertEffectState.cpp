/*
 * Checks one insert by the rule of its kind, so leftover values in the other kind's fields do not
 * matter.
 */
#include "domain/InsertEffectState.h"

#include <algorithm>

namespace nolk::domain
{

bool InsertEffectState::isValid() const noexcept
{
    if (id.empty())
        return false;

    switch (kind)
    {
        case InsertEffectKind::externalPlugin:
            return plugin.isValid();

        case InsertEffectKind::internal:
            return isAssignableInsertEffectType(type)
                && std::all_of(params.begin(), params.end(), [] (float value) { return value >= 0.0f && value <= 1.0f; });
    }

    // Reached only by a kind value outside the two enumerators.
    return false;
}

} // namespace nolk::domain
