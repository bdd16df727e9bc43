#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

struct DesktopSupportBundleEntry
{
    juce::String name;
    juce::MemoryBlock content;
    juce::Time modified;
};

// The entry name confined to the bundle: each backslash becomes "/", each ".."
// becomes "_", then leading "/" characters are removed.
juce::String supportBundleEntryName(const juce::String& name);

// Writes the entries, in their order, into a new zip file at maximum compression,
// each with its name confined and every secret removed from its content. A file
// that could not be written completely is deleted; returns whether it was written.
bool writeSupportBundle(const std::vector<DesktopSupportBundleEntry>& entries, const juce::StringArray& secrets,
                        const juce::File& bundle);

} // namespace nolk::desktop
