#pragma once

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::audio
{

struct OfflineArrangementRun;
struct OfflineArrangementRunResult;

// Renders the project offline: whether a project can be rendered at all, and the run of the
// song arrangement that the timeline bounce and the song export share.
class OfflineRenderer
{
public:
    static constexpr double lowestTempoBpm = 20.0;
    static constexpr double highestTempoBpm = 320.0;

    // A valid project id and a tempo of 20..320 BPM, both ends included.
    bool canRender(const domain::ProjectModel& project) const noexcept;

    // Runs on the calling thread (and the private engine's own worker): builds a private
    // render-ahead engine with 512 voices, loads the run's sequencer state, lets the run select
    // its items, publishes its pads, routing and timeline clips, starts it on the run's offline
    // device and drives its callback in blocks of 512 frames from the start tick, streaming
    // every block into the file; with the effect tail it renders on until the sound has died
    // away. Writes one log line with the length, peak and health counters. Everything but the
    // file is freed before it returns, and a failure leaves no file. The run's routing is
    // used up.
    OfflineArrangementRunResult renderArrangement(OfflineArrangementRun& run) const;
};

} // namespace nolk::audio
