#pragma once

#include "runtime/TimelineExportRenderResult.h"

#include <cstdint>
#include <memory>

namespace nolk::audio
{
struct OfflineArrangementRun;
}

namespace nolk::runtime
{

// A song export made ready on the message thread and rendered on any thread. It holds its own
// copies of everything the render reads (the sequencer state, the pads' requests, the mixer
// routing, where the asset files are, its own plug-in host), so the project may be edited and
// pads deleted while it renders: nothing of the session is touched any more.
class TimelineExportRenderJob
{
public:
    // A job that fails at once with the message, rendering nothing.
    static TimelineExportRenderJob refused(juce::String message);
    explicit TimelineExportRenderJob(std::unique_ptr<audio::OfflineArrangementRun> run);
    ~TimelineExportRenderJob();

    TimelineExportRenderJob(TimelineExportRenderJob&&) noexcept;
    TimelineExportRenderJob& operator=(TimelineExportRenderJob&&) noexcept;

    // The longest range it renders; a longer one fails, naming the limit.
    void setMaximumFrames(std::int64_t frames);

    // Any thread, once: renders the range (and the tail) into the temporary file.
    TimelineExportRenderResult render();

private:
    std::unique_ptr<audio::OfflineArrangementRun> run;
    juce::String refusal;
};

} // namespace nolk::runtime
