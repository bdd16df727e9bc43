/*
 * Streams a built package file to the desktop from a given offset, looping through read, send,
 * acknowledgement and advance. The offset ties the steps together: it numbers each chunk, takes
 * the value the desktop acknowledges, is recorded in the outgoing transfer, and is compared with
 * the package size at the end to decide success.
 */
#include "link/NolkPackageSender.h"

#include "link/NolkClientConnection.h"
#include "link/NolkOutgoingTransfer.h"
#include "link/NolkTransferClientPublisher.h"
#include "link/NolkTransferJson.h"

#include <vector>

namespace nolk::link
{

NolkPackageSender::NolkPackageSender(NolkClientConnection& clientConnection, NolkOutgoingTransfer& transfer,
                                     NolkTransferClientPublisher& statePublisher, const std::atomic<bool>& cancelFlag)
    : connection(clientConnection), outgoing(transfer), publisher(statePublisher), cancel(cancelFlag)
{
}

bool NolkPackageSender::sendPackage(const NolkProjectPackageBuildResult& package, const std::string& transferId,
                                    std::uint64_t startOffset)
{
    // Taken once per call, so each progress and lost-connection report of this run agrees on
    // whether a resume is possible.
    hasToken = ! outgoing.snapshot().resumeToken.empty();
    juce::FileInputStream input(package.packageFile);

    if (! input.openedOk())
    {
        publisher.reportEnd("READ FAILED", "Could not read package file.");
        return false;
    }

    if (! input.setPosition(static_cast<juce::int64>(startOffset)))
    {
        publisher.reportEnd("READ FAILED", "Could not seek package file.");
        return false;
    }

    auto offset = startOffset;
    // The chunk head, then the data read in place behind it.
    std::vector<std::uint8_t> payload(chunkIndexedHeadBytes + clientChunkBytes);

    while (! cancel.load())
    {
        const auto read = input.read(payload.data() + chunkIndexedHeadBytes, static_cast<int>(clientChunkBytes));

        // A read of zero bytes may be the end of the file or a failure; the stream's status tells
        // them apart.
        if (read < 0 || (read == 0 && input.getStatus().failed()))
        {
            publisher.reportEnd("READ FAILED", "Could not read package data.");
            return false;
        }

        if (read == 0)
            break;

        // The index follows from the offset, so a resumed transfer keeps the numbering: starting
        // at 3,145,728 gives chunk 3, not 0.
        const auto chunkIndex = static_cast<std::uint32_t>(offset / clientChunkBytes);
        writeChunkHead(offset, chunkIndex, payload.data());
        std::string error;

        // The span ends after the bytes just read, so a short last chunk does not carry leftovers
        // of the previous one in the reused buffer.
        if (! connection.sendSecureBytes(NolkTransferFrameType::chunk,
                                         std::span<const std::uint8_t>(payload.data(), chunkIndexedHeadBytes + static_cast<std::size_t>(read)),
                                         error))
        {
            publisher.reportLost(hasToken, "SEND FAILED", error.empty() ? "Could not send project chunk." : error, false);
            return false;
        }

        publisher.report([&](NolkProjectTransferClientState& state) {
            state.statusText = "WAITING FOR ACK";
            // Progress stays at the committed offset here, because the chunk just sent is not yet
            // acknowledged.
            state.bytesSent = state.resumeOffset = outgoing.snapshot().committedOffset;
            state.resumeAvailable = hasToken;
        });

        juce::var ack;

        if (! connection.readSecure(NolkTransferFrameType::chunkAck, ack, chunkAckTimeoutMs, error))
        {
            publisher.reportLost(hasToken, "SEND FAILED", "Connection lost. Resume available.", true);
            return false;
        }

        if (jsonStringProperty(ack, "transferId", {}) != transferId || jsonUint64Property(ack, "chunkIndex", chunkIndex) != chunkIndex)
        {
            publisher.reportEnd("TRANSFER FAILED", "Invalid chunk acknowledgement.");
            return false;
        }

        // Without a committed offset in the reply, the offset grows by the bytes read: 2,097,152
        // plus a last chunk of 500,000 gives 2,597,152.
        offset = jsonUint64Property(ack, "committedOffset", offset + static_cast<std::uint64_t>(read));
        outgoing.setCommittedOffset(offset);
        publisher.report([&](NolkProjectTransferClientState& state) {
            state.statusText = "SENDING PROJECT";
            state.bytesSent = state.resumeOffset = offset;
            state.lastChunkIndex = static_cast<int>(chunkIndex);
            state.resumeAvailable = hasToken;
            state.resumeText = hasToken ? "Resume available" : "";
        });
    }

    // Tested before the size, so a cancel after the last acknowledgement still returns false. This
    // method reports nothing for it.
    if (cancel.load())
        return false;

    // When the start offset already equals the package size, the first read yields nothing and
    // this succeeds without sending a chunk.
    if (offset == package.packageBytes)
        return true;

    publisher.reportEnd("SEND FAILED", "Package size changed while sending.");
    return false;
}

} // namespace nolk::link
