/*
 * Collects a state value from the settings object and what each engine shares of its content, for
 * SequencerStateDocument::restore to put back.
 */
#include "audio/engine/SequencerStateValue.h"

#include "audio/engine/SequencerPlayback.h"

namespace nolk::audio
{

std::shared_ptr<const SequencerStateValue>
SequencerStateValueKeeper::keep(const SequencerPlayback& playback, const SequencerStateDocument::Transport& transport)
{
    auto value = std::make_shared<SequencerStateValue>();
    value->settings = SequencerStateDocument::writeSettings(playback, transport);
    value->patterns = playback.patterns().keptContent();
    value->sequences = playback.sequences().sharedSequences();
    // This keeper lives on between calls, which lets the arrangement's value share with the one
    // before.
    value->arrangement = arrangement.keep(playback.arrangement());
    return value;
}

} // namespace nolk::audio
