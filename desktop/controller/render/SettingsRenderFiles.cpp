/*
 * Turns prepared render jobs into finished audio files, one after another. For each job the
 * offline render makes a temporary file, a new target is reserved in the output folder, and the
 * write callback fills it from the temporary one. The temporary file is then deleted whether or
 * not the write worked. The first failure ends the run, and limiter notices of the files that
 * succeeded are gathered into one text. Progress, stopping and encoding come in as callbacks, so
 * no dialog or worker type is used here.
 */
#include "desktop/controller/render/SettingsRenderFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace nolk::desktop
{
namespace
{
constexpr const char* renderFailed = "Render failed.";

// Bounds the search: with the stem "Song" the last name tried is "Song(10000).wav".
constexpr int numberedNameAttempts = 10000;

// "<stem>.<ext>", else the first free "<stem>(n).<ext>", created with an exclusive create that
// never follows a link, so that no file, not even one made meanwhile, is ever overwritten.
std::optional<juce::File> createNewNumberedFile(const juce::File& folder, const juce::String& stem,
                                                const juce::String& extension)
{
    // Number 1 is the plain name, so the first numbered one is "Song(2).wav". Creating the file is
    // itself the test for a free name; checking first and creating later would leave a gap in
    // which another program could take it.
    for (int number = 1; number <= numberedNameAttempts; ++number)
    {
        const auto name = (number == 1 ? stem : stem + "(" + juce::String(number) + ")") + "." + extension;
        const auto file = folder.getChildFile(name);
        const int descriptor =
            ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            ::close(descriptor);
            return file;
        }
        // The link test is needed because exists() follows links: a link to a missing target
        // reports false, yet its name is taken and the next number should be tried.
        if (! file.exists() && ! file.isSymbolicLink())
            break; // not a taken name: every other name would fail the same way
    }
    return std::nullopt;
}
// A gain of 2.0 gives "+6.0 dBFS" and 0.5 gives "-6.0 dBFS". Silence would be minus infinity, so
// it is held at "-120.0 dBFS".
juce::String decibelsText(float gain)
{
    const auto decibels = juce::Decibels::gainToDecibels(gain, -120.0f);
    return (decibels > 0.0f ? "+" : "") + juce::String(decibels, 1) + " dBFS";
}
} // namespace

// A peak of 1.26 reads as "+2.0 dBFS". The empty text for an unlimited render lets the caller
// leave it out of the joined notice.
juce::String renderLimitNotice(const runtime::TimelineExportRenderResult& rendered)
{
    if (! rendered.wasLimited())
        return {};
    return "The mix peaked at " + decibelsText(rendered.peak)
           + ". As in playback, the master was limited so that it stays below full scale (peak "
           + decibelsText(rendered.writtenPeak) + ", " + juce::String(rendered.limitedSamples) + " samples limited).";
}

SettingsRenderExportResult renderExportToDestination(PreparedSettingsRenderFile& file,
                                                     const ui::SettingsRenderRequest& request,
                                                     const juce::File& outputFolder,
                                                     const SettingsRenderedFileWrite& write)
{
    const auto rendered = file.render ? file.render() : runtime::TimelineExportRenderResult {};
    if (! rendered.ok)
    {
        // A failed render may still name a file it had begun, which is removed here; a default
        // File means there is none.
        if (rendered.file != juce::File())
            rendered.file.deleteFile();
        return { false, outputFolder, rendered.message.isNotEmpty() ? rendered.message : juce::String(renderFailed), {}, {} };
    }

    const auto extension = request.fileType == ui::SettingsRenderFileType::mp3 ? "mp3" : "wav";
    const auto target = createNewNumberedFile(outputFolder, file.fileStem, extension);
    juce::String message;
    bool written = false;
    if (! target)
        message = "Could not create the render file.";
    else
    {
        written = write(rendered.file, *target, message);
        // The target was created by this call, so deleting it after a failed write can't remove a
        // file the user already had.
        if (! written)
            target->deleteFile();
    }
    rendered.file.deleteFile();
    if (written)
        return { true, outputFolder, {}, { *target }, renderLimitNotice(rendered) };
    return { false, outputFolder, message.isNotEmpty() ? message : juce::String(renderFailed), {}, {} };
}

SettingsRenderExportResult renderSettingsProjectFiles(const ui::SettingsRenderRequest& request,
                                                      const juce::File& revealFolder, const juce::File& outputFolder,
                                                      std::vector<PreparedSettingsRenderFile> files,
                                                      const SettingsRenderProgress& progress,
                                                      const std::function<bool()>& stopRequested,
                                                      const SettingsRenderedFileWrite& write)
{
    SettingsRenderExportResult result { false, revealFolder, {}, {}, {} };
    // Names are cleaned before they get here; a folder outside the reveal folder is refused
    // all the same, whatever the dialog handed over.
    if (outputFolder != revealFolder && ! outputFolder.isAChildOf(revealFolder))
    {
        result.message = "Could not create the render destination folder.";
        return result;
    }
    if (! outputFolder.createDirectory())
    {
        result.message = "Could not create the render destination folder.";
        return result;
    }

    const int total = std::max(1, static_cast<int>(files.size()));
    for (std::size_t index = 0; index < files.size(); ++index)
    {
        // Checked before each file, so a stop that arrives between files starts no further render.
        // A stop during a file comes back as that file's failure.
        if (stopRequested && stopRequested())
        {
            result.message = "The render was stopped.";
            return result;
        }
        auto& file = files[index];
        const int number = static_cast<int>(index) + 1;
        // Counts finished files: the second of three reports 1 of 3 before its render and 2 of 3
        // after it.
        if (progress)
            progress(number - 1, total, "Rendering " + file.label);
        auto one = renderExportToDestination(file, request, outputFolder, write);
        // Releases the render as soon as its file is done, so that the resources of all the jobs
        // aren't held until the end of the list.
        file.render = nullptr; // its copies and plug-in host go now
        // Returns this file's own result, so its message reaches the user; files written earlier
        // remain on disk but aren't listed in it.
        if (! one.ok)
            return one;
        result.written.insert(result.written.end(), one.written.begin(), one.written.end());
        // Notices of several files are joined with line breaks, with none before the first.
        if (one.notice.isNotEmpty())
            result.notice << (result.notice.isEmpty() ? "" : "\n") << one.notice;
        if (progress)
            progress(number, total, "Rendered " + file.label);
    }
    result.ok = true;
    return result;
}

} // namespace nolk::desktop
