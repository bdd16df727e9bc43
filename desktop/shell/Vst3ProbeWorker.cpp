#include "desktop/shell/Vst3ProbeWorker.h"

namespace nolk::desktop
{

bool runVst3ProbeWorker(const juce::String&)
{
    // There is no plug-in host yet to ask for probes, so no probe ever runs.
    return false;
}

} // namespace nolk::desktop
