#pragma once

#include "audio/samples/AudioAssetImportOptions.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace nolk::desktop
{

inline constexpr const char* audioImportSampleRateKey = "desktop.audioImport.sampleRate";
inline constexpr const char* audioImportBitRateKey = "desktop.audioImport.bitRate";

// The rate imported audio is converted to: 48000 when the stored value lies within 1 Hz of it,
// 44100 for anything else.
double audioImportSampleRateFromSetting(double storedRate);
// The format code of a stored bit-depth text: 1 for 16-bit, 2 for 24-bit, 3 for 32-bit float;
// anything it does not recognise gives 24-bit.
int audioImportFormatCodeFromSetting(const juce::String& storedText);
// The same texts, strictly: none for a text that names no format.
std::optional<int> parseAudioImportBitRate(const juce::String& text);

// What imported audio becomes: 44100 Hz, 24-bit without settings.
audio::AudioAssetImportOptions loadAudioImportOptions(const juce::PropertySet* settings);

} // namespace nolk::desktop
