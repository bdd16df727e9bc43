#pragma once

#include "link/NolkTransferServerTimeLimits.h"
#include "link/NolkTransferSystemQueries.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace juce
{
class var;
}

namespace nolk::project
{
struct ProjectLibraryOptions;
}

namespace nolk::link
{

class NolkRandomSource;
class NolkTransferStatePublisher;
struct NolkTransferExchange;
struct NolkTransferManifest;

// The package side of an import session: answering a resumable transfer's requests,
// receiving the package of an accepted offer, and removing what transfers leave behind.
// Everything but the purge runs on the server thread, or after it ended.
class NolkTransferReceiver
{
public:
    virtual ~NolkTransferReceiver() = default;

    // Before a session starts: removes transfers of earlier sessions that expired.
    virtual void purgeStaleTransfers() = 0;
    // Ends the current transfer; with `deleteFiles` its partial package goes too.
    virtual void cleanupTemporary(bool deleteFiles) = 0;

    // Each returns true only when a project was imported.
    virtual bool handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request) = 0;
    virtual bool handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request) = 0;
    virtual bool receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                                std::uint64_t startOffset) = 0;
};

// What the server gives its receiver: where to report, where the library keeps its files,
// the clock, the free-space query, the randomness of resume tokens and the time limits. All
// outlive the receiver.
struct NolkTransferReceiverParts
{
    NolkTransferStatePublisher& publisher;
    const project::ProjectLibraryOptions& libraryOptions;
    const NolkTransferClock& clock;
    const NolkFreeSpaceQuery& freeSpace;
    NolkRandomSource& random;
    const NolkTransferServerTimeLimits& limits;
};

using NolkTransferReceiverFactory = std::function<std::unique_ptr<NolkTransferReceiver>(const NolkTransferReceiverParts&)>;

} // namespace nolk::link
