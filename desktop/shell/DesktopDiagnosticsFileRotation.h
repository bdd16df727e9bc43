#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

struct DesktopDiagnosticsLocations;

// Moves the last session's log aside: the previous log becomes a copy of it and
// the log itself moves to this start's archive name. Nothing happens when there
// is no current log. File-system errors are ignored.
void rotateCurrentLog(const DesktopDiagnosticsLocations& locations);

// Deletes the files of the folder matching the wildcard, oldest modification time
// first (ties: the first by name), until at most `keep` remain. Returns how many went.
int removeOldestFilesBeyond(const juce::File& folder, const juce::String& wildcard, int keep);

// Later modification time first; equal times by number-aware name order, ascending.
void sortNewestFirst(juce::Array<juce::File>& files);

} // namespace nolk::desktop
