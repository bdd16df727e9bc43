#pragma once

// The value texts of the pad editor's parameter steppers.
#include "domain/AudioSampleSource.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

namespace nolk::ui::padeditor
{

// The note kept within 0..127, named with octave note / 12 - 2: 60 is "C3", 0 "C-2", 127 "G8".
juce::String midiNoteName(int note);

// "MONO" without a sample or with fewer than two channels; else LEFT, RIGHT, MONO or STEREO.
juce::String channelModeLabel(const domain::AudioSampleSource* sample);

// The first non-blank of descriptive name, name and identifier; "INSTRUMENT" when all are blank.
juce::String externalPluginDisplayName(const domain::ExternalPluginInsertState& plugin);

// Where an instrument state's instance is known by: its shared id, else its plug-in identifier.
std::string instrumentInstanceKey(const domain::ExternalPluginInsertState& plugin);

} // namespace nolk::ui::padeditor
