/*
 * Wraps JUCE's wall clock and free-space query as function objects, the form in which a session
 * takes them.
 */
#include "link/NolkTransferSystemQueries.h"

#include <juce_core/juce_core.h>

namespace nolk::link
{

NolkTransferClock systemTransferClock()
{
    return [] { return juce::Time::currentTimeMillis(); };
}

NolkFreeSpaceQuery systemFreeSpaceQuery()
{
    return [](const juce::File& folder) { return folder.getBytesFreeOnVolume(); };
}

} // namespace nolk::link
