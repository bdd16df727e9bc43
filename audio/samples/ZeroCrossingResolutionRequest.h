#pragma once

#include "domain/SampleRegion.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// A sample region whose ends should move to nearby quiet boundaries of the file.
struct ZeroCrossingResolutionRequest
{
    juce::File file;
    domain::SampleRegion region;
    double minimumLengthNormalized { 0.0001 }; // shortest region as a fraction of the sample
};

} // namespace nolk::audio
