/*
 * Writes a zip file from redacted copies of the given entries. Each entry is copied, stripped of
 * secrets and queued in the builder, and only then is the target opened and filled. Success is
 * judged after the flush, and a failed bundle is removed.
 */
#include "desktop/shell/DesktopSupportBundleWriter.h"

#include "desktop/shell/DesktopSecretRedaction.h"

namespace nolk::desktop
{
namespace
{
constexpr int maximumCompression = 9;
constexpr size_t outputBufferBytes = 32768;
} // namespace

juce::String supportBundleEntryName(const juce::String& name)
{
    // For example "\logs\..\a.txt" becomes "/logs/../a.txt", then "/logs/_/a.txt", and finally
    // "logs/_/a.txt".
    auto confined = name.replaceCharacter('\\', '/').replace("..", "_");
    while (confined.startsWithChar('/'))
        confined = confined.substring(1);
    return confined;
}

bool writeSupportBundle(const std::vector<DesktopSupportBundleEntry>& entries, const juce::StringArray& secrets,
                        const juce::File& bundle)
{
    juce::ZipFile::Builder builder;
    for (const auto& entry : entries)
    {
        auto content = entry.content;
        redactSecrets(content, secrets);
        // The builder takes ownership of the stream, which in turn owns the redacted bytes.
        builder.addEntry(new juce::MemoryInputStream(std::move(content)), maximumCompression,
                         supportBundleEntryName(entry.name), entry.modified);
    }

    bool written = false;
    {
        juce::FileOutputStream output(bundle, outputBufferBytes);
        // The stream opens an existing file at its end, so without the rewind and truncation old
        // bytes would stay in front of the zip.
        if (output.openedOk() && output.setPosition(0) && output.truncate().wasOk())
        {
            written = builder.writeToStream(output, nullptr);
            // Buffered bytes can still fail to reach the disk, so the status is read only after
            // the flush.
            output.flush();
            written = written && output.getStatus().wasOk();
        }
    }

    // The inner scope has closed the stream by now; some platforms refuse to delete an open file.
    if (! written)
        bundle.deleteFile();
    return written;
}

} // namespace nolk::desktop
