#pragma once

// The last step of a render dialog's file: the temporary float WAV of the offline render
// written as the chosen WAV or MP3 file. At most the first two channels are kept.
#include "audio/samples/Mp3FileWriter.h"
#include "ui/render/SettingsRenderRequest.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::desktop
{

// Writes the rendered file into the target (an existing empty file is overwritten). False with
// the reason in message; the target is then deleted. The stop request is asked between blocks.
bool writeRenderedFile(const juce::File& rendered, const juce::File& target, const ui::SettingsRenderRequest& request,
                       juce::String& message, const std::function<bool()>& stopRequested = {},
                       const audio::Mp3EncoderFactory& makeEncoder = audio::makeLameMp3Encoder);

} // namespace nolk::desktop
