#pragma once

#include "audio/samples/LalalAiStemSeparationService.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// Removes what a separation downloaded: each track's file, then the folder they came into.
// Both the pad and the timeline separations leave nothing behind on any way out.
void deleteStemDownloads(const juce::File& folder,
                         const std::vector<audio::LalalAiStemSeparationService::Track>& tracks);

} // namespace nolk::desktop
