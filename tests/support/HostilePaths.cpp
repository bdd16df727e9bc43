/*
 * Builds a set of paths that can block or endlessly feed a reader, and times calls made against
 * them. The constructor creates the entries inside the given folder, apart from the device itself,
 * and keeps the FIFO separately because the timing needs it: a call that overruns its limit is
 * freed by opening that FIFO for writing.
 */
#include "tests/support/HostilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace nolk::test
{

HostilePaths::HostilePaths(const TemporaryFolder& folder, const juce::String& extension)
    : fifoFile(folder.file("hostile-fifo" + extension))
{
    ::mkfifo(fifoFile.getFullPathName().toRawUTF8(), 0600);
    const auto folderNamedLikeAFile = folder.file("hostile-folder" + extension);
    folderNamedLikeAFile.createDirectory();
    const auto linkToDevice = folder.file("hostile-link" + extension);
    [[maybe_unused]] const auto linked = ::symlink("/dev/zero", linkToDevice.getFullPathName().toRawUTF8());

    paths = { { "a FIFO", fifoFile },
              { "an endless device", juce::File("/dev/zero") },
              { "a folder", folderNamedLikeAFile },
              { "a link to an endless device", linkToDevice } };
}

bool HostilePaths::returnsPromptly(const std::function<void()>& call, std::chrono::milliseconds limit) const
{
    return returnsPromptly(call, fifoFile, limit);
}

bool HostilePaths::returnsPromptly(const std::function<void()>& call, const juce::File& fifoToRelease,
                                   std::chrono::milliseconds limit)
{
    // The future from std::async waits for its thread when destroyed, so a blocked call must be
    // released before this function can return.
    auto done = std::async(std::launch::async, call);

    if (done.wait_for(limit) == std::future_status::ready)
    {
        // Rethrows here whatever the call threw within the limit; after a timeout an exception is
        // dropped.
        done.get();
        return true;
    }

    // The reader waits in its open of the FIFO (or reads it): a writer that comes and goes ends that.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    {
        // Without O_NONBLOCK this open would itself block while no reader is there; with it, the
        // open fails and is tried again 10 ms later. The loop ends only once the call returns, so
        // fifoToRelease must be the FIFO it waits on.
        const int writer = ::open(fifoToRelease.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }

    return false;
}

} // namespace nolk::test
