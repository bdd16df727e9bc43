/*
 * Turns the files that the diagnostics service leaves on disk into values a test can compare:
 * bytes, log lines, parsed markers and sorted file lists. The helpers keep no state and read the
 * file anew on each call, so a result is a snapshot. A missing or unreadable file gives an empty
 * result instead of an error, so a test that cares must check existence itself. Marker checks
 * parse the JSON first and then compare its top-level keys, in order, with the expected ones.
 */
#pragma once

// Reading the diagnostics files the way a support engineer would: raw bytes,
// log lines and the marker's JSON.
#include <juce_core/juce_core.h>

namespace nolk::test
{

inline juce::MemoryBlock fileBytes(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

inline juce::StringArray logLines(const juce::File& log)
{
    return juce::StringArray::fromLines(log.loadFileAsString());
}

// The last line that is not empty.
inline juce::String lastLogLine(const juce::File& log)
{
    // A log that ends in a line break can yield an empty last entry, so blank lines are dropped
    // before the last one is taken.
    auto lines = logLines(log);
    lines.removeEmptyStrings();
    return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
}

inline juce::var readMarker(const juce::File& marker)
{
    return juce::JSON::parse(marker.loadFileAsString());
}

inline juce::StringArray topLevelKeys(const juce::var& object)
{
    juce::StringArray keys;
    // Anything but a JSON object, such as the void value of a failed parse, gives no keys.
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add(property.name.toString());
    return keys;
}

inline bool isLowerHex(const juce::String& text, int length)
{
    return text.length() == length && text.containsOnly("0123456789abcdef");
}

inline juce::Array<juce::File> filesMatching(const juce::File& folder, const juce::String& wildcard)
{
    // Looks in the folder itself, not below it. Sorting gives a fixed order, since the file system
    // promises none.
    auto files = folder.findChildFiles(juce::File::findFiles, false, wildcard);
    files.sort();
    return files;
}

// Seconds from "startedAt" to "lastHeartbeatAt".
inline double heartbeatAgeSeconds(const juce::var& marker)
{
    const auto started = juce::Time::fromISO8601(marker["startedAt"].toString());
    const auto beat = juce::Time::fromISO8601(marker["lastHeartbeatAt"].toString());
    return (beat - started).inSeconds();
}

inline const juce::StringArray& sessionMarkerKeyOrder()
{
    static const juce::StringArray keys { "schemaVersion",     "sessionId",       "startedAt",
                                          "lastHeartbeatAt",   "cleanExit",       "status",
                                          "safeModeRequested", "endedAt",         "applicationName",
                                          "appVersion",        "desktopHeaderBuildVersion",
                                          "buildConfiguration", "platform",       "os",
                                          "audio",             "midi",            "lastProject",
                                          "workspaceMode",     "operations" };
    return keys;
}

// The marker's keys in order; "endedAt" only in a clean one.
inline juce::StringArray expectedMarkerKeys(bool cleanExit)
{
    // A copy, so removing a key leaves the shared list intact. A clean marker has 19 keys, any
    // other 18.
    auto keys = sessionMarkerKeyOrder();
    if (!cleanExit)
        keys.removeString("endedAt");
    return keys;
}

} // namespace nolk::test
