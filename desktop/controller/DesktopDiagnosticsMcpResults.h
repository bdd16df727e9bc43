#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// {"path": the full path, "existsAsFile", "existsAsDirectory"}: how agents see a diagnostics file.
juce::var diagnosticsFileVar(const juce::File& file);

// An array of file values, in the list's order.
juce::var diagnosticsFileListVar(const juce::Array<juce::File>& files);

// The id support asks for; "unknown" when there is none.
juce::String reportIdOrUnknown(const juce::String& reportId);

// {"marker": file value, "found"}; a found marker adds its session texts, "cleanExit" (false when
// missing) and "operations", or "parseError": true when it is no JSON object (or too large to be
// one of ours).
juce::var sessionMarkerSummaryForMcp(const juce::File& marker);

} // namespace nolk::desktop
