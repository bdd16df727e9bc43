#pragma once

#include "link/NolkTransferSystemQueries.h"
#include "link/NolkTransferServerTimeLimits.h"

namespace juce
{
class var;
}

namespace nolk::link
{

class NolkCurrentTransfer;
class NolkPackageReceive;
struct NolkTransferExchange;

// The answers to a phone that starts a resumable transfer (transferPrepare) or comes back
// to one (resumeRequest). A prepare is checked before the user is asked, then needs the
// user's IMPORT and room on the disk; a resume needs the transfer's id, size, hash, chunk
// size and resume token. Either continues into the receive. Server thread.
class NolkTransferPreparation
{
public:
    struct Parts
    {
        NolkCurrentTransfer& transfer;
        NolkPackageReceive& receive;
        const NolkFreeSpaceQuery& freeSpace;
        const NolkTransferServerTimeLimits& limits;
    };

    explicit NolkTransferPreparation(Parts parts);

    // Each returns true only when a project was imported.
    bool handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request);
    bool handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request);

private:
    Parts parts;
};

} // namespace nolk::link
