#pragma once

#include "link/NolkProjectPackageBuilder.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace nolk::link
{

// The transfer the phone is sending: its package, its id, the desktop's resume token and
// the offset the desktop has committed. The client thread fills it in while the owner may
// ask whether a resume is possible or end the transfer, so every access takes its lock.
class NolkOutgoingTransfer
{
public:
    struct Snapshot
    {
        std::optional<NolkProjectPackageBuildResult> package;
        std::string transferId;
        std::string resumeToken;
        std::uint64_t committedOffset { 0 };
    };

    Snapshot snapshot() const;

    // A new package under a new id, nothing committed.
    void start(NolkProjectPackageBuildResult package, std::string transferId);
    void setResumeToken(std::string token);
    void setCommittedOffset(std::uint64_t offset);

    // A package, an id and a token.
    bool isResumable() const;

    // Deletes the package file and forgets the transfer.
    void clear();

private:
    mutable std::mutex mutex;
    Snapshot current;
};

} // namespace nolk::link
