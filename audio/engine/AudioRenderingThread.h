#pragma once

namespace nolk::audio
{

// True on a thread while it renders for the engine (the device callback, or the render-ahead
// worker inside a block), so that checks of what rendering allocates can tell it apart from
// everything else the thread does.
inline thread_local bool renderingAudioOnThisThread = false;

// Marks the calling thread as rendering while it lives.
class ScopedAudioRenderingThread
{
public:
    ScopedAudioRenderingThread() noexcept : previous(renderingAudioOnThisThread) { renderingAudioOnThisThread = true; }
    ~ScopedAudioRenderingThread() { renderingAudioOnThisThread = previous; }
    ScopedAudioRenderingThread(const ScopedAudioRenderingThread&) = delete;
    ScopedAudioRenderingThread& operator=(const ScopedAudioRenderingThread&) = delete;

private:
    bool previous;
};

} // namespace nolk::audio
