#pragma once

namespace nolk::audio
{

// What a waveform preview shows: peaks only when ready, otherwise the state itself.
enum class WaveformPreviewState
{
    empty = 0,   // nothing loaded
    loading = 1,
    ready = 2,   // peaks present
    failed = 3,  // no peaks; an error text says why
    missing = 4  // the file does not exist
};

} // namespace nolk::audio
