/*
 * Derives the paths of one diagnostics session from two base folders and a stamp, without creating
 * anything on disk.
 */
#include "desktop/shell/DesktopDiagnosticsLocations.h"

namespace nolk::desktop
{

DesktopDiagnosticsLocations DesktopDiagnosticsLocations::forMainInstance(const juce::File& logsDirectory,
                                                                         const juce::File& supportDirectory,
                                                                         const juce::String& fileStamp)
{
    DesktopDiagnosticsLocations locations;
    locations.logsDirectory = logsDirectory;
    locations.supportDirectory = supportDirectory;
    locations.currentLog = logsDirectory.getChildFile("nolkstudio-current.log");
    locations.previousLog = logsDirectory.getChildFile("nolkstudio-previous.log");
    locations.sessionArchiveLog = locations.sessionArchivesFolder().getChildFile("nolkstudio-" + fileStamp + ".log");
    locations.currentSessionMarker = locations.sessionMarkersFolder().getChildFile("current-session.json");
    return locations;
}

DesktopDiagnosticsLocations DesktopDiagnosticsLocations::forFurtherInstance(const juce::File& logsDirectory,
                                                                            const juce::File& supportDirectory,
                                                                            const juce::String& fileStamp)
{
    // The order matters here: currentLog takes over the stamped archive path before that field is
    // emptied. The empty file then means that this session has no archive. previousLog keeps the
    // same path as in the main instance.
    auto locations = forMainInstance(logsDirectory, supportDirectory, fileStamp);
    locations.currentLog = locations.sessionArchiveLog;
    locations.sessionArchiveLog = juce::File();
    locations.currentSessionMarker =
        locations.sessionMarkersFolder().getChildFile("instance-session-" + fileStamp + ".json");
    return locations;
}

juce::File DesktopDiagnosticsLocations::instanceLockFile(const juce::File& logsDirectory)
{
    // The name carries no stamp, so instances with the same logs directory compete for one file.
    return logsDirectory.getChildFile("nolkstudio-instance.lock");
}

juce::String timestampForFilename(juce::Time time)
{
    // The random part keeps names apart that are made within the same second; with the year first,
    // plain name order follows the time to the second.
    return time.formatted("%Y%m%d-%H%M%S") + "-" + juce::Uuid().toString().substring(0, 8);
}

} // namespace nolk::desktop
