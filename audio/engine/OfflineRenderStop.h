#pragma once

#include <functional>

namespace nolk::audio
{

// A stop request for the offline renders that run on this thread while it is in scope: they
// check it between blocks and end with a failure, their partial file deleted. Lets a worker
// stop a render it cannot reach (the render sits behind the session's job type).
class ScopedOfflineRenderStop
{
public:
    explicit ScopedOfflineRenderStop(std::function<bool()> stopRequested);
    ~ScopedOfflineRenderStop();

    ScopedOfflineRenderStop(const ScopedOfflineRenderStop&) = delete;
    ScopedOfflineRenderStop& operator=(const ScopedOfflineRenderStop&) = delete;

    // True when a stop is in scope on this thread and asks to stop.
    static bool requested();
    // The stop in scope on this thread, for the work it hands to other threads while the scope
    // lasts (the requests read flags, so any thread may ask); empty when none is in scope.
    static std::function<bool()> inScope();

private:
    std::function<bool()> stop;
    const ScopedOfflineRenderStop* previous;
};

} // namespace nolk::audio
