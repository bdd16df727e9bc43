#pragma once

#include "link/NolkTransferReceiver.h"

namespace nolk::link
{

// Stands in while this build cannot store a received package: every transfer request is
// refused with an error to the phone and "Import failed" for the user, and there are no
// files to clean up.
class NolkUnavailableTransferReceiver final : public NolkTransferReceiver
{
public:
    void purgeStaleTransfers() override {}
    void cleanupTemporary(bool) override {}
    bool handleTransferPrepare(NolkTransferExchange& exchange, const juce::var& request) override;
    bool handleResumeRequest(NolkTransferExchange& exchange, const juce::var& request) override;
    bool receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                        std::uint64_t startOffset) override;

private:
    static bool refuse(NolkTransferExchange& exchange);
};

} // namespace nolk::link
