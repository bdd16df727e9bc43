/*
 * Writes the state as text while reusing the last text's pieces for engines whose content stamp
 * has not changed. writeMembers asks about each engine through a callback, which also gathers the
 * stamps that the next call compares with.
 */
#include "audio/engine/SequencerStateTextWriter.h"

#include <algorithm>

namespace nolk::audio
{

domain::SharedText SequencerStateTextWriter::write(const SequencerPlayback& playback,
                                                   const SequencerStateDocument::Transport& transport)
{
    std::vector<std::pair<juce::Identifier, sequencer::ContentStamp>> stamps;
    const auto members = SequencerStateDocument::writeMembers(
        playback, transport,
        { .unchanged =
              [&](const juce::Identifier& name, std::size_t position, sequencer::ContentStamp stamp) {
                  // Recorded before the answer, so an unchanged engine's stamp is carried into the
                  // next comparison too.
                  stamps.emplace_back(name, stamp);
                  // The stamp is compared together with the name, so one engine's stamp cannot
                  // vouch for another's.
                  return writer.canReuse(name, position)
                         && std::find(lastStamps.begin(), lastStamps.end(), std::pair { name, stamp })
                                != lastStamps.end();
              },
          .patternText = [this](const sequencer::SequencerPatternEngine& patterns) { return patternText.write(patterns); },
          .arrangementText = [this](const sequencer::SequencerArrangementEngine& arrangement) {
              return arrangementText.write(arrangement);
          } });
    auto text = writer.writeMembers(members);
    // Replaced only once the text exists, so the stamps describe the last text that was finished.
    lastStamps = std::move(stamps);
    return text;
}

void SequencerStateTextWriter::forget()
{
    writer.forget();
    patternText = {};
    arrangementText = {};
    lastStamps.clear();
}

} // namespace nolk::audio
