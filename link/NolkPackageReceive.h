#pragma once

#include "link/NolkTransferServerTimeLimits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::project
{
class ProjectLibraryService;
}

namespace nolk::link
{

class NolkCurrentTransfer;
struct NolkTransferExchange;
struct NolkTransferManifest;

// The data phase of one connection: chunks written into the package file, acknowledged and
// recorded in resume.json in resumable mode, until the phone commits; then the package is
// verified and imported (NolkReceivedPackageImport). Every offset and size the phone sends
// is checked against the manifest before a byte is written. Server thread.
class NolkPackageReceive
{
public:
    NolkPackageReceive(NolkCurrentTransfer& transfer, const project::ProjectLibraryService& library,
                       const NolkTransferServerTimeLimits& limits);

    // True only when the project was imported.
    bool receivePackage(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, bool resumable,
                        std::uint64_t startOffset);

private:
    struct Progress;

    enum class Step
    {
        goOn,
        commit,
        ended
    };

    Step storeChunk(Progress& progress, const std::vector<std::uint8_t>& payload);
    Step acceptCommit(Progress& progress, const std::vector<std::uint8_t>& payload);
    Step cancelByPhone(Progress& progress, bool deletePartial);
    // Ends the transfer for a protocol violation or a write failure.
    void fail(Progress& progress, const char* code, const char* message);
    // A read that failed, or a stop: a resumable transfer waits for the phone to come back.
    bool interrupt(Progress& progress, const std::string& code);

    NolkCurrentTransfer& transfer;
    const project::ProjectLibraryService& library;
    const NolkTransferServerTimeLimits& limits;
};

} // namespace nolk::link
