#pragma once

namespace nolk::audio
{

// The format the processing graph is prepared for: the device's rate and the buses' size.
// Inserts and hosted instruments are prepared for it.
struct AudioProcessingFormat
{
    double sampleRate { 0.0 };
    int channels { 0 };
    int blockSize { 0 };
};

} // namespace nolk::audio
