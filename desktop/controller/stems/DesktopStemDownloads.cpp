/*
 * Removes the tracks one by one before their folder, so a file outside that folder still goes;
 * unset paths and missing files are skipped.
 */
#include "desktop/controller/stems/DesktopStemDownloads.h"

namespace nolk::desktop
{

void deleteStemDownloads(const juce::File& folder,
                         const std::vector<audio::LalalAiStemSeparationService::Track>& tracks)
{
    for (const auto& track : tracks)
        if (track.file != juce::File() && track.file.existsAsFile())
            track.file.deleteFile();
    if (folder != juce::File() && folder.isDirectory())
        folder.deleteRecursively();
}

} // namespace nolk::desktop
