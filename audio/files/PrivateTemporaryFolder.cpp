/*
 * Creates empty files under fresh names in a per-user temporary folder whose mode admits only its
 * owner. Both naming methods go through createExclusiveFile, which calls ensureExists before it
 * creates anything, so the folder's owner and mode are checked again for each attempt. The
 * exclusive create itself decides whether a name is free, and failures come back as false or an
 * empty optional.
 */
#include "audio/files/PrivateTemporaryFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace nolk::audio
{

namespace
{
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;
constexpr int uniqueNameAttempts = 16;
constexpr int numberedNameAttempts = 10000;

// Closes a descriptor on every way out.
class DescriptorCloser
{
public:
    explicit DescriptorCloser(int descriptorToClose) : descriptor(descriptorToClose) {}
    ~DescriptorCloser()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;

private:
    int descriptor;
};
} // namespace

PrivateTemporaryFolder PrivateTemporaryFolder::forCurrentUser()
{
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    return PrivateTemporaryFolder(base.getChildFile("nolk-" + juce::String(static_cast<juce::int64>(::geteuid()))));
}

PrivateTemporaryFolder::PrivateTemporaryFolder(juce::File folder) : location(std::move(folder)) {}

bool PrivateTemporaryFolder::ensureExists() const
{
    const auto path = location.getFullPathName().toStdString();
    if (path.empty())
        return false;
    // An entry already there is not a failure yet: the checks on the opened descriptor decide
    // whether it can be used.
    if (::mkdir(path.c_str(), folderMode) != 0 && errno != EEXIST)
        return false;

    // Opened without following a link, so the checks below are about the folder itself.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    DescriptorCloser closer(descriptor);

    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || ! S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    // The umask can take bits from mkdir's mode and an older folder may be wider, for instance
    // 0755, so the mode is set to exactly 0700 through the descriptor just checked.
    if ((status.st_mode & 0777) != folderMode && ::fchmod(descriptor, folderMode) != 0)
        return false;
    return true;
}

std::optional<juce::File> PrivateTemporaryFolder::createExclusiveFile(const juce::String& fileName) const
{
    // The name must be a single path component, otherwise getChildFile could resolve to a place
    // outside the folder.
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.containsChar('/'))
        return std::nullopt;
    if (! ensureExists())
        return std::nullopt;

    const auto file = location.getChildFile(fileName);
    // O_EXCL makes the test and the creation one step, so two processes asking for the same name
    // cannot both succeed.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (descriptor < 0)
        return std::nullopt;
    ::close(descriptor);
    return file;
}

std::optional<juce::File> PrivateTemporaryFolder::createUniqueFile(const juce::String& extension) const
{
    const auto ending = extension.trimCharactersAtStart(".");
    for (int attempt = 0; attempt < uniqueNameAttempts; ++attempt)
    {
        auto name = "temp-" + juce::Uuid().toDashedString();
        if (ending.isNotEmpty())
            name << "." << ending;
        if (auto file = createExclusiveFile(name))
            return file;
        // Another name helps only while the folder is usable; without it every further attempt
        // would fail too.
        if (! ensureExists())
            break;
    }
    return std::nullopt;
}

std::optional<juce::File> PrivateTemporaryFolder::createExclusiveNumberedFile(const juce::String& stem,
                                                                            const juce::String& extension) const
{
    const auto ending = extension.trimCharactersAtStart(".");
    const auto suffix = ending.isNotEmpty() ? "." + ending : juce::String();
    for (int number = 1; number <= numberedNameAttempts; ++number)
    {
        // With stem take and extension .wav the names run take.wav, take(2).wav, take(3).wav.
        const auto name = number == 1 ? stem + suffix : stem + "(" + juce::String(number) + ")" + suffix;
        if (auto file = createExclusiveFile(name))
            return file;
        // Only a name taken by another entry moves on to the next number; any other failure
        // would fail for every name.
        const auto taken = location.getChildFile(name);
        // exists follows links, so a dangling link needs the second test to count as taken.
        if (! taken.exists() && ! taken.isSymbolicLink())
            break;
    }
    return std::nullopt;
}

} // namespace nolk::audio
