#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// Where one diagnostics session keeps its files.
struct DesktopDiagnosticsLocations
{
    juce::File logsDirectory;
    juce::File supportDirectory;
    juce::File currentLog;
    juce::File previousLog;
    // The last session's log, moved aside at this start; no file when nothing was moved.
    juce::File sessionArchiveLog;
    juce::File currentSessionMarker;

    juce::File sessionArchivesFolder() const { return logsDirectory.getChildFile("sessions"); }
    juce::File sessionMarkersFolder() const { return supportDirectory.getChildFile("sessions"); }
    juce::File bundlesFolder() const { return supportDirectory.getChildFile("bundles"); }

    // The instance that owns the main log and marker.
    static DesktopDiagnosticsLocations forMainInstance(const juce::File& logsDirectory,
                                                       const juce::File& supportDirectory,
                                                       const juce::String& fileStamp);

    // A further instance, started while another one runs: it logs straight into a
    // file of the archives folder and keeps an "instance-session-" marker, so the
    // running instance's files stay untouched. It moves no log aside.
    static DesktopDiagnosticsLocations forFurtherInstance(const juce::File& logsDirectory,
                                                          const juce::File& supportDirectory,
                                                          const juce::String& fileStamp);

    // The lock that the owner of the main log and marker holds while it runs.
    static juce::File instanceLockFile(const juce::File& logsDirectory);
};

// The local time as "YYYYMMDD-HHMMSS", a "-" and 8 random lower-case hex digits.
juce::String timestampForFilename(juce::Time time);

} // namespace nolk::desktop
