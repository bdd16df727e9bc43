#pragma once

// The one sequencer transport translated onto each view's own time axis: a pattern-local tick
// for the steps and piano pages, a sequence-local tick for the sequence page, a song tick for
// the song timeline. An empty result hides the view's playhead. Pure reads, message thread,
// nothing allocated.
#include "desktop/patterns/ViewPlayheadInputs.h"

#include <cstdint>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// From the integer playhead: 0 <= tick < the pattern's length.
std::optional<std::int64_t> patternPlayheadTickForView(const runtime::ProjectSession& session,
                                                       const audio::PadAuditionEngine& engine,
                                                       std::uint64_t patternId);
// `nowSeconds`: the high-resolution millisecond counter / 1000, the clock of the transport's
// UI snapshot.
std::optional<double> patternPlayheadTickExactForView(const runtime::ProjectSession& session,
                                                      const audio::PadAuditionEngine& engine,
                                                      std::uint64_t patternId, double nowSeconds);
std::optional<double> sequencePlayheadTickExactForView(const runtime::ProjectSession& session,
                                                       const audio::PadAuditionEngine& engine,
                                                       std::uint8_t sequenceNumber, double nowSeconds);
// Shown while stopped too.
std::optional<double> songTimelinePlayheadTickExactForView(const runtime::ProjectSession& session,
                                                           const audio::PadAuditionEngine& engine, double nowSeconds);

// The same over explicit inputs.
std::optional<std::int64_t> patternPlayheadTickForView(const ViewPlayheadTransport& transport,
                                                       const ViewPlayheadModel& model, std::uint64_t patternId);
std::optional<double> patternPlayheadTickExactForView(const ViewPlayheadTransport& transport,
                                                      const ViewPlayheadModel& model, std::uint64_t patternId,
                                                      double nowSeconds);
std::optional<double> sequencePlayheadTickExactForView(const ViewPlayheadTransport& transport,
                                                       const ViewPlayheadModel& model, std::uint8_t sequenceNumber,
                                                       double nowSeconds);
std::optional<double> songTimelinePlayheadTickExactForView(const ViewPlayheadTransport& transport, double nowSeconds);

// The transport's exact tick at `nowSeconds`: the snapshot extrapolated when it is valid, else
// the audio thread's last tick; negative or non-finite reads 0.
double exactTransportTick(const ViewPlayheadTransport& transport, double nowSeconds);
// Folds a song tick into the loop when looping is in force: into (start, start + length].
std::int64_t foldSongTickIntoLoop(const ViewPlayheadTransport& transport, std::int64_t tick);
double foldSongTickIntoLoop(const ViewPlayheadTransport& transport, double tick);

} // namespace nolk::desktop
