#pragma once

#include <string>

namespace nolk::audio
{
class PadAuditionEngine;
struct SequencerStateValue;
} // namespace nolk::audio

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;

// Puts a whole sequencer state back, as an undo step or a refused edit does: the transport keeps
// its place and keeps playing, and the project stores the restored state. `sequencer` is the
// session's view of `engine`. False, with nothing touched, when the engine refuses the text.
// Message thread only.
bool restoreSequencerStateKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                                           SessionSequencerEngine& sequencer, const std::string& json);
// The same from a kept value (PadAuditionEngine::keepSequencerState), which is never refused.
void restoreSequencerStateKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                                           SessionSequencerEngine& sequencer, const audio::SequencerStateValue& value);

} // namespace nolk::runtime
