/*
 * Puts the log left by the last session aside under two names, trims a folder to a number of files
 * and orders file lists by age.
 */
#include "desktop/shell/DesktopDiagnosticsFileRotation.h"

#include "desktop/shell/DesktopDiagnosticsLocations.h"

#include <algorithm>

namespace nolk::desktop
{

void rotateCurrentLog(const DesktopDiagnosticsLocations& locations)
{
    if (! locations.currentLog.existsAsFile())
        return;

    // The copy comes before the move, because the move takes currentLog away.
    locations.previousLog.deleteFile();
    locations.currentLog.copyFileTo(locations.previousLog);
    locations.currentLog.moveFileTo(locations.sessionArchiveLog);
}

int removeOldestFilesBeyond(const juce::File& folder, const juce::String& wildcard, int keep)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, wildcard);
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileName().compareNatural(b.getFileName()) < 0;
    });

    int deleted = 0;
    while (files.size() > keep)
    {
        int oldest = 0;
        // The strict < keeps the lowest index among equal times, so the name sort above settles
        // ties.
        for (int i = 1; i < files.size(); ++i)
            if (files[i].getLastModificationTime() < files[oldest].getLastModificationTime())
                oldest = i;

        if (files.getReference(oldest).deleteFile())
            ++deleted;
        // Leaves the list even if the deletion failed, or the loop would pick the same file
        // forever.
        files.remove(oldest);
    }
    return deleted;
}

void sortNewestFirst(juce::Array<juce::File>& files)
{
    std::stable_sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        const auto aTime = a.getLastModificationTime();
        const auto bTime = b.getLastModificationTime();
        if (aTime != bTime)
            return aTime > bTime;
        return a.getFileName().compareNatural(b.getFileName()) < 0;
    });
}

} // namespace nolk::desktop
