/*
 * Converts an audio sample source to and from its JSON object, with separate steps for asset,
 * metadata, playback settings, analysis and chop cues. The reader accepts old and current key
 * layouts, and needs the metadata before the chop because cue clean-up depends on the file length.
 * Asset id and package path decide whether the sample is usable at all; unusable values in the
 * metadata, analysis or chop do not refuse the sample, as those parts fall back to defaults or are
 * dropped.
 */
#include "project/json/PadAudioSourceJson.h"

#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/SamplePlaybackSettingsJson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace nolk::project
{
namespace
{
using domain::AudioAssetReference;
using domain::AudioSampleAnalysis;
using domain::AudioSampleKeyMode;
using domain::AudioSampleMetadata;
using domain::ChopCreationMode;
using domain::ChopCuePoints;

// Cue lists longer than this are cut before sorting; only 64 cues survive anyway.
constexpr int maximumCuePositionsRead = 4096;

std::string creationModeWord(ChopCreationMode mode)
{
    switch (mode)
    {
        case ChopCreationMode::split: return "split";
        case ChopCreationMode::detect: return "detect";
        case ChopCreationMode::manual: break;
    }

    return "manual";
}

// Anything but "split" and "detect", a missing key included, counts as manual; " Split" only
// matches because deserializeChop trims and lower-cases the word first.
ChopCreationMode creationModeFromWord(const std::string& trimmedLowerCaseWord)
{
    if (trimmedLowerCaseWord == "split")
        return ChopCreationMode::split;

    return trimmedLowerCaseWord == "detect" ? ChopCreationMode::detect : ChopCreationMode::manual;
}

juce::var serializeAsset(const AudioAssetReference& asset)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "assetId", jsonText(asset.assetId));
    setJsonProperty(object, "packageRelativeAssetPath", jsonText(asset.packageRelativeAssetPath));
    setJsonProperty(object, "displayName", jsonText(asset.displayName));
    setJsonProperty(object, "fileExtension", jsonText(asset.fileExtension));

    if (! asset.contentHash.empty())
        setJsonProperty(object, "contentHash", jsonText(asset.contentHash));

    return object;
}

juce::var serializeMetadata(const AudioSampleMetadata& metadata)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "sampleRate", jsonDouble(metadata.sampleRate));
    setJsonProperty(object, "numChannels", jsonInteger(metadata.numChannels));
    // The integer writer stops at 32 bits, about 13.5 hours at 44100 Hz; a double is exact up to
    // 2^53 samples.
    setJsonProperty(object, "lengthInSamples", jsonDouble(static_cast<double>(metadata.lengthInSamples)));
    setJsonProperty(object, "durationSeconds", jsonDouble(metadata.durationSeconds));
    return object;
}

juce::var serializeAnalysis(const AudioSampleAnalysis& analysis)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "analysisVersion", jsonInteger(analysis.analysisVersion));

    if (analysis.hasBpm())
        setJsonProperty(object, "bpm", jsonDouble(analysis.bpm));

    setJsonProperty(object, "bpmConfidence", jsonDouble(analysis.bpmConfidence));

    // Root and mode go together: without a key neither is written, and the reader then takes -1
    // and major.
    if (analysis.hasKey())
    {
        setJsonProperty(object, "keyRoot", jsonInteger(analysis.keyRoot));
        setJsonProperty(object, "keyMode", jsonText(analysis.keyMode == AudioSampleKeyMode::minor ? "minor" : "major"));
    }

    setJsonProperty(object, "keyConfidence", jsonDouble(analysis.keyConfidence));

    if (! analysis.assetContentHash.empty())
        setJsonProperty(object, "assetContentHash", jsonText(analysis.assetContentHash));

    return object;
}

juce::var serializeChop(const ChopCuePoints& chop)
{
    juce::Array<juce::var> positions;
    // Keeps the loop within 0..maximumCueCount: a count below 0 gives an empty list and one above
    // the maximum stops there.
    const auto count = std::clamp(chop.cueCount, 0, ChopCuePoints::maximumCueCount);

    for (int index = 0; index < count; ++index)
        positions.add(jsonDouble(chop.cuePositionsNormalized[static_cast<std::size_t>(index)]));

    auto object = makeJsonObject();
    setJsonProperty(object, "cueCount", jsonInteger(chop.cueCount));
    setJsonProperty(object, "cuePositionsNormalized", juce::var(positions));
    setJsonProperty(object, "creationMode", jsonText(creationModeWord(chop.creationMode)));
    return object;
}

AudioAssetReference deserializeAsset(const juce::var& source)
{
    // Files in the older layout keep the asset keys directly in the source object, so the source
    // itself is used when there is no "asset" object. Both names are references into existing
    // values; nothing is copied.
    const auto& assetObject = jsonProperty(source, "asset");
    const bool currentLayout = isJsonObject(assetObject);
    const auto& asset = currentLayout ? assetObject : source;

    AudioAssetReference reference;
    reference.assetId = readJsonText(jsonProperty(asset, "assetId"));
    reference.packageRelativeAssetPath = readJsonText(jsonProperty(asset, "packageRelativeAssetPath"));
    // The fallback is for a missing name; an empty string in the file stays empty.
    reference.displayName = readJsonText(jsonProperty(asset, "displayName"), "AUDIO SAMPLE");
    reference.fileExtension = readJsonText(jsonProperty(asset, "fileExtension"));

    // In the older layout the hash key is not looked at and the hash keeps its default.
    if (currentLayout)
        reference.contentHash = readJsonText(jsonProperty(asset, "contentHash"));

    return reference;
}

// Lengths are written as floating-point numbers; one beyond the 64-bit range reads as 0.
std::int64_t sampleCountFrom(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63

    // Written as a negated range test so that NaN, for which the comparisons are false, also gives
    // 0; casting it or an out-of-range double to an integer is undefined behaviour. In range, the
    // fraction is cut: 2.9 gives 2.
    if (! (value > -limit && value < limit))
        return 0;

    return static_cast<std::int64_t>(value);
}

AudioSampleMetadata deserializeMetadata(const juce::var& source)
{
    const auto& current = jsonProperty(source, "metadata");
    // Only an absent or null "metadata" leads to the older key; one of the wrong type is kept and
    // then gives default metadata.
    const auto& metadata = isMissingJsonValue(current) ? jsonProperty(source, "audioMetadata") : current;

    AudioSampleMetadata result;

    if (! isJsonObject(metadata))
        return result;

    const auto channels = readJsonInteger(jsonProperty(metadata, "numChannels"), 0);

    result.sampleRate = readJsonNumber(jsonProperty(metadata, "sampleRate"), 0.0);
    // Accepts 0..65535, so 2 stays 2, while -1 and 65536 become 0.
    result.numChannels = channels >= 0 && channels <= std::numeric_limits<std::uint16_t>::max() ? channels : 0;
    result.lengthInSamples = sampleCountFrom(readJsonNumber(jsonProperty(metadata, "lengthInSamples"), 0.0));
    result.durationSeconds = readJsonNumber(jsonProperty(metadata, "durationSeconds"), 0.0);
    return result;
}

float confidenceFrom(double value)
{
    // Limits to 0..1: 1.7 gives 1, -0.2 gives 0, and NaN gives 0 because the comparison is false.
    return static_cast<float>(value >= 0.0 ? std::min(value, 1.0) : 0.0);
}

std::optional<AudioSampleAnalysis> deserializeAnalysis(const juce::var& value)
{
    if (! isJsonObject(value))
        return std::nullopt;

    AudioSampleAnalysis analysis;
    analysis.analysisVersion = readJsonInteger(jsonProperty(value, "analysisVersion"), 1);
    // The defaults 0.0 and, further down, -1 cover the keys serializeAnalysis leaves out when
    // there is no tempo or key.
    analysis.bpm = readJsonNumber(jsonProperty(value, "bpm"), 0.0);
    analysis.bpmConfidence = confidenceFrom(readJsonNumber(jsonProperty(value, "bpmConfidence"), 0.0));
    analysis.keyRoot = readJsonInteger(jsonProperty(value, "keyRoot"), -1);
    analysis.keyMode = juce::String(readJsonWord(jsonProperty(value, "keyMode"))).equalsIgnoreCase("minor") ? AudioSampleKeyMode::minor
                                                                                                           : AudioSampleKeyMode::major;
    analysis.keyConfidence = confidenceFrom(readJsonNumber(jsonProperty(value, "keyConfidence"), 0.0));
    analysis.assetContentHash = readJsonText(jsonProperty(value, "assetContentHash"));

    // The fields are read first because validity is judged on the whole; apart from the confidence
    // limits nothing is corrected here.
    if (! analysis.isValid())
        return std::nullopt;

    return analysis;
}

// Does not read the stored "cueCount"; the cues come from the position list alone, and a missing
// list goes to the sanitizer empty.
ChopCuePoints deserializeChop(const juce::var& value, std::int64_t lengthInSamples)
{
    std::vector<double> positions;
    const auto& list = jsonProperty(value, "cuePositionsNormalized");

    if (isJsonArray(list))
    {
        const auto& elements = *list.getArray();
        // The cut takes the first 4096 entries in file order, so in a list of 5000 the last 904
        // are lost whatever their position.
        const auto count = std::min(elements.size(), maximumCuePositionsRead);
        positions.reserve(static_cast<std::size_t>(count));

        // The framework's own conversion: numbers as they are, a text by its leading number,
        // true as 1, anything else 0.
        for (int index = 0; index < count; ++index)
            positions.push_back(static_cast<double>(elements.getReference(index)));
    }

    auto cues = domain::sanitizeChopCuePoints(std::move(positions), lengthInSamples);
    // Set after the sanitizer, which returns a new cue object and is given only positions and
    // length.
    cues.creationMode = creationModeFromWord(readJsonTrimmedLowerCaseWord(jsonProperty(value, "creationMode")));
    return cues;
}
} // namespace

juce::var serializeAudioSampleSource(const domain::AudioSampleSource& source)
{
    auto object = makeJsonObject();
    setJsonProperty(object, "asset", serializeAsset(source.asset));
    setJsonProperty(object, "metadata", serializeMetadata(source.metadata));
    setJsonProperty(object, "playback", serializePlaybackSettings(source.playback));

    if (source.analysis && source.analysis->isValid())
        setJsonProperty(object, "analysis", serializeAnalysis(*source.analysis));

    if (source.chop.cueCount > 0)
        setJsonProperty(object, "chop", serializeChop(source.chop));

    return object;
}

std::optional<domain::AudioSampleSource> deserializeAudioSampleSource(const juce::var& value, std::int32_t legacyPadPitch)
{
    if (! isJsonObject(value))
        return std::nullopt;

    domain::AudioSampleSource source;
    source.asset = deserializeAsset(value);
    source.metadata = deserializeMetadata(value);
    source.playback = deserializePlaybackSettings(jsonProperty(value, "playback"), legacyPadPitch);
    source.analysis = deserializeAnalysis(jsonProperty(value, "analysis"));

    if (const auto& chop = jsonProperty(value, "chop"); isJsonObject(chop))
        source.chop = deserializeChop(chop, source.metadata.lengthInSamples);

    if (source.asset.assetId.empty() || source.asset.packageRelativeAssetPath.empty())
        return std::nullopt;

    return source;
}

} // namespace nolk::project
