#pragma once

#include "domain/ChopCuePoints.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace nolk::ui
{

// What a detection sensitivity (percent) means for an envelope of `envelopePoints` blocks: at
// most `maximumCuts` cuts (1..63), cuts at least `minimumSpacing` blocks apart, and a threshold
// of the envelope's peak times `thresholdFactor`.
struct ChopDetectParameters
{
    int maximumCuts { 1 };
    int minimumSpacing { 1 };
    float thresholdFactor { 1.0f };
};

ChopDetectParameters chopDetectParameters(int sensitivity, int envelopePoints);

// The loudest absolute sample of each block of a file, at most 4096 blocks, each scanned by its
// first 16384 frames of the first two channels.
struct ChopEnvelope
{
    std::vector<float> values;
    long long lengthInSamples { 0 };
    long long blockLength { 1 };
};

// Reads the envelope; `shouldStop`, when set, is asked between blocks and ends the read early
// (the rest stays 0). A block whose read fails stays 0.
ChopEnvelope readChopEnvelope(juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop = {});

// The cue positions the envelope gives at that sensitivity: 0 first, then the chosen transients
// in increasing order, as fractions of the file's length.
std::vector<double> chopDetectRawPositions(const ChopEnvelope& envelope, int sensitivity);

// The cue set to store: the raw positions made valid for a sample of `sampleLength` frames,
// marked as detected, and one cue at 0 when nothing survives.
domain::ChopCuePoints chopDetectCuePoints(const ChopEnvelope& envelope, int sensitivity, long long sampleLength);

// One cue at 0, marked as detected.
domain::ChopCuePoints singleDetectedCue();

enum class ChopDetectOutcome
{
    detected,
    fileMissing,
    readFailed,
    stopped,
};

struct ChopDetectResult
{
    ChopDetectOutcome outcome { ChopDetectOutcome::detected };
    domain::ChopCuePoints cuePoints;
};

// The whole detection of a file, safe on any thread (it opens its own reader through the shared
// format registry).
ChopDetectResult detectChopCuePoints(const juce::File& file, int sensitivity, long long sampleLength,
                                     const std::function<bool()>& shouldStop = {});

} // namespace nolk::ui
