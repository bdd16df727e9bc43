#pragma once

#include <cstdint>

namespace nolk::desktop
{

// The audio configuration a plug-in is tried with in a child process before it is prepared with
// the same values in the application.
struct PluginProbeAudioContext
{
    double sampleRate { 44100.0 };
    std::int32_t blockSize { 512 };
    std::int32_t inputChannels { 2 };
    std::int32_t outputChannels { 2 };
    // An instrument: no audio input is expected.
    bool instrumentLayout { false };
};

} // namespace nolk::desktop
