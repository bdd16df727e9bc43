#pragma once

#include "audio/engine/PadAuditionEngine.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MallocCounter.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/SteppingAudioClock.h"

#include <memory>
#include <string>

namespace nolk::audio::test
{

using Access = PadAuditionEngineTestAccess;

// The engine is far too large for a stack: every test holds it on the heap. A new engine
// selects its default sequence, which posts one release of the sequencer's voices; it is
// carried out here, as a first block would, so that tests start from an empty ring.
inline std::unique_ptr<PadAuditionEngine> makeEngine(PadAuditionEngineOptions options = {})
{
    auto engine = std::make_unique<PadAuditionEngine>(std::move(options));
    PadAuditionEngineTestAccess::drainAudioCommands(*engine, true);
    return engine;
}

// A new engine exactly as constructed, its release command still in the ring.
inline std::unique_ptr<PadAuditionEngine> makeEngineAsConstructed(PadAuditionEngineOptions options = {})
{
    return std::make_unique<PadAuditionEngine>(std::move(options));
}

// A clock that stands still, so the engine's timing never depends on the machine.
inline PadAuditionEngineOptions optionsWithClock(std::shared_ptr<nolk::test::SteppingAudioClock> clock)
{
    PadAuditionEngineOptions options;
    options.clock = std::move(clock);
    return options;
}

// Everything that reaches the heap from this thread: operator new, and the C allocator that
// JUCE's buffers call directly (counted outside the sanitizer builds).
class HeapUseCounter
{
public:
    std::size_t allocations() const { return newCounter.allocations() + mallocCounter.allocations(); }
    std::size_t deallocations() const { return newCounter.deallocations() + mallocCounter.deallocations(); }

private:
    nolk::test::AllocationCounter newCounter;
    nolk::test::MallocCounter mallocCounter;
};

// A sample pad hit of the whole file, as the controller would build it.
inline PadAuditionRequest sampleRequest(const juce::File& file, std::int64_t lengthInSamples,
                                        const std::string& padId = "pad-track-1-1")
{
    PadAuditionRequest request;
    request.padTrackId = domain::PadTrackId(padId);
    request.sampleFile = file;
    request.sampleMetadata.lengthInSamples = lengthInSamples;
    request.sampleMetadata.sampleRate = 48000.0;
    return request;
}

} // namespace nolk::audio::test
