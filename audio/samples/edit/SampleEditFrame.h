#pragma once

#include "audio/samples/edit/AudioSampleCropRenderResult.h"
#include "audio/samples/edit/TemporaryWavOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

namespace nolk::audio::sampleedit
{

// What the renderers share: opening the source, clamping ranges, the output file and the
// sentences that name the operation's noun.

// A reader through the shared format registry, or null when the file is unreadable, empty
// or has no channels.
std::unique_ptr<juce::AudioFormatReader> openUsableSource(const juce::File& file);

inline constexpr const char* sourceUnreadableMessage = "Source sample could not be read.";

struct FrameRange
{
    std::int64_t start { 0 };
    std::int64_t end { 0 };

    std::int64_t length() const noexcept { return end - start; }
};

// start clamped into the file, end at least one frame after it: never empty.
FrameRange pointClampedRange(std::int64_t length, std::int64_t start, std::int64_t end) noexcept;

juce::String temporaryFileMessage(const char* noun);
juce::String writerMessage(const char* noun);
juce::String writeFailedMessage(const char* noun);

// Opens the output and turns its failure into the operation's message; empty when opened.
juce::String openOutput(TemporaryWavOutput& output, double sampleRate, int numChannels, const char* noun);

AudioSampleCropRenderResult failure(const juce::String& message);
AudioSampleCropRenderResult success(TemporaryWavOutput& output, double sampleRate, int numChannels,
                                    std::int64_t frames);
domain::AudioSampleMetadata metadataFor(double sampleRate, int numChannels, std::int64_t frames);

inline constexpr int reverseBlockFrames = 32768;

} // namespace nolk::audio::sampleedit
