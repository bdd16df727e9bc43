#pragma once

#include "runtime/SampleAnalysisAudio.h"

namespace nolk::runtime
{

// Reads the first one or two channels of a file, mixed to mono and decimated to about
// 11025 Hz, for tempo, key and note analysis. maxSeconds ≤ 0 or not finite reads the whole
// file. Errors come back in errorMessage, never as exceptions.
SampleAnalysisAudio readSampleAnalysisAudio(const juce::File& file, std::atomic<bool>* cancelFlag, double maxSeconds);

} // namespace nolk::runtime
