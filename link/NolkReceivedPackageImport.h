#pragma once

#include <cstdint>

namespace nolk::project
{
class ProjectLibraryService;
}

namespace nolk::link
{

class NolkCurrentTransfer;
struct NolkTransferExchange;
struct NolkTransferManifest;

// What happens to a package once the phone committed it: its size and SHA-256 are checked
// against the manifest, a Pallo project gets a copy named after the project, and the file
// goes to the project library's import. The phone hears the outcome in a commitResult. The
// transfer and its files are gone afterwards, whatever the outcome.
class NolkReceivedPackageImport
{
public:
    enum class Outcome
    {
        imported,
        failed,
        // The session was stopped before anything was verified or imported; the transfer is
        // left as it is.
        stopped
    };

    NolkReceivedPackageImport(NolkCurrentTransfer& transfer, const project::ProjectLibraryService& library);

    // `receivedBytes`: the bytes the package file holds from offset 0 on.
    Outcome verifyAndImport(NolkTransferExchange& exchange, const NolkTransferManifest& manifest, std::uint64_t receivedBytes);

private:
    NolkCurrentTransfer& transfer;
    const project::ProjectLibraryService& library;
};

} // namespace nolk::link
