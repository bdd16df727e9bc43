/*
 * Guards the state of one outgoing transfer with a mutex. Start replaces the state, the setters
 * complete it, and readers get a copy, so no reference to it leaves the lock.
 */
#include "link/NolkOutgoingTransfer.h"

namespace nolk::link
{

NolkOutgoingTransfer::Snapshot NolkOutgoingTransfer::snapshot() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void NolkOutgoingTransfer::start(NolkProjectPackageBuildResult package, std::string transferId)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // The whole state is replaced at once, so the token and offset of an earlier transfer cannot
    // be paired with the new id.
    current = Snapshot { std::move(package), std::move(transferId), {}, 0 };
}

void NolkOutgoingTransfer::setResumeToken(std::string token)
{
    const std::lock_guard<std::mutex> lock(mutex);
    current.resumeToken = std::move(token);
}

void NolkOutgoingTransfer::setCommittedOffset(std::uint64_t offset)
{
    const std::lock_guard<std::mutex> lock(mutex);
    current.committedOffset = offset;
}

bool NolkOutgoingTransfer::isResumable() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return current.package.has_value() && ! current.transferId.empty() && ! current.resumeToken.empty();
}

void NolkOutgoingTransfer::clear()
{
    const std::lock_guard<std::mutex> lock(mutex);

    // The package is tested before it is dereferenced, so clearing an empty or already cleared
    // transfer does nothing.
    if (current.package.has_value() && current.package->packageFile.existsAsFile())
        current.package->packageFile.deleteFile();

    current = Snapshot {};
}

} // namespace nolk::link
