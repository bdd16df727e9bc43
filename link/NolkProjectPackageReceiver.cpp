/*
 * Joins the parts of the receiving side and forwards each call to one of them: preparation handles
 * new and resumed requests, receive handles the data, and both work on the same current transfer.
 */
#include "link/NolkProjectPackageReceiver.h"

#include "link/NolkStaleTransferPurge.h"

namespace nolk::link
{
// Members are built in the order the class declares them, which matters here: the transfer asks
// the library for its folder, and receive and preparation take the parts before them.
NolkProjectPackageReceiver::NolkProjectPackageReceiver(const NolkTransferReceiverParts& parts)
    : clock(parts.clock),
      library(parts.libraryOptions),
      transfer({ parts.publisher, library.operationsDirectory(), library.fileSystem(), parts.clock, parts.random }),
      receive(transfer, library, parts.limits),
      preparation({ transfer, receive, parts.freeSpace, parts.limits })
{
}

void NolkProjectPackageReceiver::purgeStaleTransfers()
{
    // The qualified name is needed, because the member function hides the free one.
    nolk::link::purgeStaleTransfers(transfer.transferRoot(), clock());
}

void NolkProjectPackageReceiver::cleanupTemporary(bool deleteFiles)
{
    transfer.cleanupTemporary(deleteFiles);
}

bool NolkProjectPackageReceiver::handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request)
{
    return preparation.handleTransferPrepare(exchange, request);
}

bool NolkProjectPackageReceiver::handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request)
{
    return preparation.handleResumeRequest(exchange, request);
}

bool NolkProjectPackageReceiver::receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                                                std::uint64_t startOffset)
{
    return receive.receivePackage(exchange, manifest, resumable, startOffset);
}

} // namespace nolk::link
