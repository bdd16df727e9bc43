/*
 * Keeps one license key in a small private file and moves a key found in the settings over to it.
 * Text is cleaned on the way in and on the way out, so line breaks do not reach callers. Nothing
 * is cached: each read goes to the file.
 */
#include "desktop/controller/stems/DesktopStemServiceKeyStore.h"

#include "desktop/shell/DesktopApplicationFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::desktop
{

namespace
{
constexpr juce::int64 maximumKeyFileBytes = 4096;

bool writePrivateFile(const juce::File& file, const juce::String& text)
{
    if (!file.getParentDirectory().createDirectory())
        return false;
    // Never through a link, and private before the first byte goes in.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // The mode given to open counts only when it creates the file; this also narrows one that
    // already existed with wider rights.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const auto* bytes = text.toRawUTF8();
    auto remaining = text.getNumBytesAsUTF8();
    while (ok && remaining > 0)
    {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const auto written = ::write(fd, bytes, remaining);
        if (written <= 0)
            ok = false;
        else
        {
            bytes += written;
            remaining -= static_cast<std::size_t>(written);
        }
    }
    // Closing comes first in the expression, so the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}
} // namespace

DesktopStemServiceKeyStore::DesktopStemServiceKeyStore(juce::File file) : keyFile(std::move(file))
{
}

juce::File DesktopStemServiceKeyStore::defaultKeyFile()
{
    return desktopApplicationFolder().getChildFile("stem-service.key");
}

juce::String DesktopStemServiceKeyStore::cleanedKey(const juce::String& text)
{
    return text.removeCharacters("\r\n").trim();
}

juce::String DesktopStemServiceKeyStore::aiStemsLicenseKey() const
{
    // A file over the limit reads as no key, not as a shortened one.
    if (!keyFile.existsAsFile() || keyFile.isSymbolicLink() || keyFile.getSize() > maximumKeyFileBytes)
        return {};
    return cleanedKey(keyFile.loadFileAsString());
}

bool DesktopStemServiceKeyStore::storeLicenseKey(const juce::String& key) const
{
    const auto cleaned = cleanedKey(key);
    if (cleaned.isEmpty())
        return !keyFile.exists() || keyFile.deleteFile();
    return writePrivateFile(keyFile, cleaned);
}

void DesktopStemServiceKeyStore::moveKeyOutOfSettings(juce::PropertySet& settings) const
{
    if (!settings.containsKey(legacySettingsKey))
        return;
    // A key already in the file is newer than one an older build left in the settings.
    const auto legacy = cleanedKey(settings.getValue(legacySettingsKey));
    // The order matters: the old key is stored only when the file holds none, and a failed store
    // keeps the settings entry.
    if (legacy.isEmpty() || aiStemsLicenseKey().isNotEmpty() || storeLicenseKey(legacy))
        settings.removeValue(legacySettingsKey);
}

} // namespace nolk::desktop
