#pragma once

#include "link/NolkCurrentTransfer.h"
#include "link/NolkPackageReceive.h"
#include "link/NolkTransferPreparation.h"
#include "link/NolkTransferReceiver.h"
#include "project/ProjectLibraryService.h"

namespace nolk::link
{

// The application's receiver: stores a phone's package in a private folder of the library's
// operations folder, keeps a resumable transfer for 30 minutes across lost connections,
// verifies the package and imports it into the project library.
class NolkProjectPackageReceiver final : public NolkTransferReceiver
{
public:
    explicit NolkProjectPackageReceiver(const NolkTransferReceiverParts& parts);

    void purgeStaleTransfers() override;
    void cleanupTemporary(bool deleteFiles) override;
    bool handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request) override;
    bool handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request) override;
    bool receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                        std::uint64_t startOffset) override;

private:
    const NolkTransferClock& clock;
    const project::ProjectLibraryService library;
    NolkCurrentTransfer transfer;
    NolkPackageReceive receive;
    NolkTransferPreparation preparation;
};

} // namespace nolk::link
