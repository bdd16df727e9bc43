#pragma once

#include "link/NolkProjectPackageBuilder.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace nolk::link
{

class NolkClientConnection;
class NolkOutgoingTransfer;
class NolkTransferClientPublisher;

inline constexpr std::uint64_t clientChunkBytes = 1'048'576;
inline constexpr int chunkAckTimeoutMs = 20'000;

// Sends the package stop-and-wait: one chunk of 1 MiB in flight, each acknowledged by the
// desktop before the next is read from the file. The file is read in order through one
// buffer and never held whole. Every outcome is reported; the committed offset is recorded
// in the outgoing transfer as the desktop confirms it.
class NolkPackageSender
{
public:
    NolkPackageSender(NolkClientConnection& connection, NolkOutgoingTransfer& outgoing, NolkTransferClientPublisher& publisher,
                      const std::atomic<bool>& cancel);

    // True when the whole package from `startOffset` on was sent and acknowledged.
    bool sendPackage(const NolkProjectPackageBuildResult& package, const std::string& transferId, std::uint64_t startOffset);

private:
    NolkClientConnection& connection;
    NolkOutgoingTransfer& outgoing;
    NolkTransferClientPublisher& publisher;
    const std::atomic<bool>& cancel;
    bool hasToken { false };
};

} // namespace nolk::link
