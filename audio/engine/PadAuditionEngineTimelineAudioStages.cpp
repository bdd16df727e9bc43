// The timeline audio clip stages that the sequencer's facade calls and the timeline clip
// player fills in. Until then there are no clip snapshots to republish or reset.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

// Republishes the timeline audio clip snapshot with the song loop now in effect.
void PadAuditionEngine::publishTimelineAudioLoopMode() {}

// Unpublishes the timeline audio clip snapshot, empties the prepared clip audio and forgets
// every clip's play state.
void PadAuditionEngine::resetTimelineAudioClipPlayback() {}

} // namespace nolk::audio
