#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nolk::desktop
{

// A hosted plug-in's name, trimmed, for titles and step names. A name that is blank, or whose
// reading throws, reads as "External Plugin"; the exception is logged with the context (where
// the name was wanted, "editor-window-title") and never leaves.
juce::String safeProcessorName(juce::AudioProcessor& processor, const char* context);

} // namespace nolk::desktop
