#pragma once

#include <functional>

namespace nolk::audio
{

// Whether a waveform job's caller asked it to stop; a job given no test runs to the end.
inline bool cancelRequested(const std::function<bool()>& shouldCancel)
{
    return shouldCancel && shouldCancel();
}

} // namespace nolk::audio
