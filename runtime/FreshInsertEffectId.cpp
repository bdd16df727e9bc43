/*
 * Draws a new JUCE UUID for each call and keeps no state.
 */
#include "runtime/FreshInsertEffectId.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{

std::string freshInsertEffectId()
{
    return juce::Uuid().toString().toLowerCase().toStdString();
}

} // namespace nolk::runtime
