#pragma once

// The sequencer state of a saved package, as the end-to-end tests read it back: loaded into an
// engine of its own, whose pattern, sequence and song-loop engines the test then asks.
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::test
{

// Nothing when the package or its sequencer state cannot be read.
inline std::unique_ptr<audio::PadAuditionEngine> loadSavedSequencerState(const juce::File& package)
{
    const project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    if (!loaded.ok)
        return nullptr;
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    if (!sequencer.loadSequencerStateJson(loaded.document.model().sequencerStateJson()))
        return nullptr;
    return engine;
}

} // namespace nolk::test
