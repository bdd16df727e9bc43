#pragma once

#include "desktop/recording/RecordingDrainTimer.h"

namespace nolk::desktop
{

// Ticks on a writer thread of its own, so the takes keep draining while the message thread is
// busy with a render, a save or a plug-in load (the capture queue holds under 3 s at 48 kHz).
// start and stop belong to one thread; stop returns once the last tick has finished, so
// whatever the ticks wrote is then visible to the caller.
std::unique_ptr<RecordingDrainTimer> makeWriterThreadDrainTimer();

} // namespace nolk::desktop
