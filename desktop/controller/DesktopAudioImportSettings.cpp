/*
 * Turns stored settings into the sample rate and bit depth for imported audio. The loader sets its
 * defaults first, so a null property set leaves them in place, and the parsers map unknown values
 * to those same defaults.
 */
#include "desktop/controller/DesktopAudioImportSettings.h"

#include "platform/UnicodeText.h"

#include <cmath>

namespace nolk::desktop
{

double audioImportSampleRateFromSetting(double storedRate)
{
    // A stored 47999.2 is 0.8 away and gives 48000.0; 47998.0 and 96000.0 both give 44100.0.
    return std::abs(storedRate - 48000.0) <= 1.0 ? 48000.0 : 44100.0;
}

std::optional<int> parseAudioImportBitRate(const juce::String& storedText)
{
    // Case and separators are dropped before comparing, so "32-bit float" becomes "32BITFLOAT".
    const auto text = platform::upperCaseText(storedText).removeCharacters(" \t\r\n-_");
    using Format = audio::AudioAssetImportOptions;
    if (text == "16" || text == "16BIT")
        return Format::integer16;
    if (text == "24" || text == "24BIT")
        return Format::integer24;
    if (text == "32" || text == "32BIT" || text == "32F" || text == "32FLOAT" || text == "32BITFLOAT")
        return Format::float32;
    return std::nullopt;
}

int audioImportFormatCodeFromSetting(const juce::String& storedText)
{
    return parseAudioImportBitRate(storedText).value_or(audio::AudioAssetImportOptions::integer24);
}

audio::AudioAssetImportOptions loadAudioImportOptions(const juce::PropertySet* settings)
{
    audio::AudioAssetImportOptions options;
    options.sampleRate = 44100.0;
    options.bitDepth = audio::AudioAssetImportOptions::integer24;
    if (settings != nullptr)
    {
        options.sampleRate = audioImportSampleRateFromSetting(settings->getDoubleValue(audioImportSampleRateKey, 44100.0));
        options.bitDepth = audioImportFormatCodeFromSetting(settings->getValue(audioImportBitRateKey, "24"));
    }
    return options;
}

} // namespace nolk::desktop
