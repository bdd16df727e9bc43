#pragma once

#include "desktop/shell/DesktopDiagnosticsService.h"

#include <optional>

namespace nolk::desktop
{

// One write of the session marker.
struct DesktopSessionMarkerContent
{
    juce::String sessionId;
    juce::Time startedAt;
    juce::Time writtenAt;
    bool cleanExit = false;
    juce::String status;
    bool safeModeRequested = false;
};

// The marker's JSON text: indented, CR LF line ends, keys in their fixed order.
juce::String sessionMarkerText(const DesktopSessionMarkerContent& content,
                               const DesktopDiagnosticsService::StartupInfo& startup,
                               const DesktopDiagnosticsService::SessionRuntimeState& state);

// Replaces the marker file whole (written beside it, then moved), without a byte-order mark.
bool writeSessionMarkerFile(const juce::File& marker, const juce::String& text);

// What the last session's marker says about how it ended.
struct PreviousSessionVerdict
{
    bool exitedCleanly = false;
    // The marker's non-empty "sessionId" text, else "unknown".
    juce::String sessionId;
};

// None when there is no marker. A marker that is not a JSON object (or is too
// large to be one of ours) counts as an unclean end of an unknown session.
std::optional<PreviousSessionVerdict> inspectPreviousSessionMarker(const juce::File& marker);

} // namespace nolk::desktop
