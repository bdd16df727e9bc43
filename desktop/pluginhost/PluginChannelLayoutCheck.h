#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nolk::desktop
{

// Whether the layout a plug-in reports after the caller's setPlayConfigDetails is usable.
// Exactly the expected counts pass. An instrument layout (expected 0 inputs, instrumentLayout
// set) also passes with matching outputs and at most as many inputs as outputs, since some
// instruments keep an input bus they never read. Otherwise sets error to "PLUGIN LAYOUT
// MISMATCH: ..." and returns false; the processor is left as it is. The context names the caller
// in the log ("prepare", "editor-reprepare"); null reads as empty.
bool validatePluginChannelConfiguration(juce::AudioProcessor& processor, int expectedInputs, int expectedOutputs,
                                        bool instrumentLayout, juce::String& error, const char* context);

} // namespace nolk::desktop
