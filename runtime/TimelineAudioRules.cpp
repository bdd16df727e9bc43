/*
 * Works out asset ids, clip lengths in ticks and display names for timeline audio. Nothing passed
 * in is changed, so an id or metadata record takes effect only when the caller registers it.
 * Lengths use 0 to say that the input is unusable, and blank names fall back to other text.
 */
#include "runtime/TimelineAudioRules.h"

#include "sequencer/AudioClip.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cmath>
#include <limits>

namespace nolk::runtime
{

namespace
{
constexpr double lowestTempoBpm = 20.0;
constexpr double highestTempoBpm = 320.0;
constexpr double ticksPerQuarterNote = 96.0;
constexpr double firstTickBeyondInt64 = 9223372036854775808.0; // 2^63
constexpr const char* unnamedTimelineAudio = "TIMELINE AUDIO";
constexpr const char* partialClipSuffix = " CLIP";
constexpr const char* unnamedPadRender = "PAD RENDER";
constexpr const char* padRenderSuffix = " RENDER";

bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0.0;
}

std::string trimmed(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str()).trim().toStdString();
}
} // namespace

std::uint64_t nextTimelineAudioAssetId(const sequencer::SequencerArrangementEngine& arrangement)
{
    // One above the largest id, leaving gaps unfilled: 3 and 7 give 8, and an empty arrangement
    // gives 1. Two calls without a registration in between return the same id. At the largest
    // 64-bit value the sum would wrap, so 0 is returned on purpose as "none left".
    std::uint64_t largest = 0;
    for (int i = 0; i < arrangement.getAudioAssetCount(); ++i)
        if (const auto* asset = arrangement.getAudioAssetMetadataAt(i))
            largest = std::max(largest, asset->audioAssetId);

    return largest == std::numeric_limits<std::uint64_t>::max() ? 0 : largest + 1;
}

sequencer::AudioAssetMetadata timelineAudioAssetMetadata(std::uint64_t assetId, const domain::AudioSampleSource& source)
{
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = assetId;
    metadata.sourceLengthSamples = source.metadata.lengthInSamples;
    metadata.sourceSampleRate = source.metadata.sampleRate;
    metadata.numChannels = source.metadata.numChannels;
    metadata.asset = source.asset;
    return metadata;
}

std::int64_t timelineAudioLengthTicks(const domain::AudioSampleMetadata& metadata, double tempoBpm)
{
    // Both tempo limits are allowed. The rate and tempo tests are negated comparisons, so NaN is
    // refused as well.
    if (metadata.lengthInSamples <= 0 || ! (metadata.sampleRate > 0.0) || metadata.numChannels <= 0
        || ! (tempoBpm >= lowestTempoBpm && tempoBpm <= highestTempoBpm))
        return 0;

    // A stored duration takes precedence; samples divided by rate step in when it is 0, negative
    // or NaN.
    const double seconds = metadata.durationSeconds > 0.0
                               ? metadata.durationSeconds
                               : static_cast<double>(metadata.lengthInSamples) / metadata.sampleRate;
    if (! isPositiveFinite(seconds))
        return 0;

    // Two seconds at 120 BPM are four quarter notes: 120 × 2 × 96 / 60 = 384 ticks.
    const double ticks = tempoBpm * seconds * ticksPerQuarterNote / 60.0;
    if (! isPositiveFinite(ticks))
        return 0;
    // Must come before llround, whose result is unspecified for a value that does not fit.
    if (ticks >= firstTickBeyondInt64)
        return std::numeric_limits<std::int64_t>::max();

    // At least 1, since 0 means failure to the caller: 10 samples at 48000 Hz and 120 BPM come to
    // 0.04 ticks and would round to 0.
    return std::max<std::int64_t>(std::llround(ticks), 1);
}

std::string importedAudioTrackName(const domain::AudioSampleSource& source, const juce::File& file,
                                   std::uint64_t trackId)
{
    // Tries the display name, then the file name without its extension, then a numbered name such
    // as "AUDIO 3".
    if (auto name = trimmed(source.asset.displayName); ! name.empty())
        return name;

    if (auto name = file.getFileNameWithoutExtension().trim(); name.isNotEmpty())
        return name.toStdString();

    return "AUDIO " + std::to_string(trackId);
}

std::string timelineAudioClipRenderName(const sequencer::AudioAssetMetadata& metadata,
                                        const sequencer::AudioClip& clip)
{
    auto name = juce::String::fromUTF8(metadata.asset.displayName.c_str()).trim();
    if (name.isEmpty())
        name = unnamedTimelineAudio;

    // Both the start and the length must match. A clip of "Loop" that starts at sample 48000
    // becomes "Loop CLIP", while "My clip" keeps its name because the ending is compared without
    // case. Reversal plays no part.
    const bool coversWholeAsset = clip.sourceStartSample == 0
                                  && clip.sourceLengthSamples == metadata.sourceLengthSamples;
    if (! coversWholeAsset && ! name.endsWithIgnoreCase(partialClipSuffix))
        name += partialClipSuffix;

    return name.toStdString();
}

std::string timelineAudioClipChannelName(const sequencer::AudioAssetMetadata& metadata,
                                         const sequencer::AudioClip& clip, const std::string& suffix)
{
    // Builds on the render name, so a partial clip keeps its mark: "Loop" with suffix "L" gives
    // "Loop CLIP L".
    auto name = trimmed(timelineAudioClipRenderName(metadata, clip));
    if (name.empty())
        name = unnamedTimelineAudio;

    return name + " " + suffix;
}

std::string timelinePadRenderName(const std::string& sampleDisplayName, const std::string& padName)
{
    // The sample's name comes first, then the pad's, then the fixed text. That text already ends
    // in the suffix, so it is not doubled, while "Kick" becomes "Kick RENDER".
    auto name = juce::String::fromUTF8(sampleDisplayName.c_str()).trim();
    if (name.isEmpty())
        name = juce::String::fromUTF8(padName.c_str()).trim();
    if (name.isEmpty())
        name = unnamedPadRender;
    if (! name.endsWithIgnoreCase(padRenderSuffix))
        name += padRenderSuffix;
    return name.toStdString();
}

} // namespace nolk::runtime
