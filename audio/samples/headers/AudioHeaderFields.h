#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::audio
{

// The containers whose audio libsndfile decodes for the registry.
enum class AudioContainer
{
    wav,
    aiff,
    flac,
    oggVorbis,
};

// What a file's header declares, read by a checked reader of our own before any decoder sees the
// file. Nothing is allocated from these fields until they have passed the checks.
struct AudioHeaderFields
{
    double sampleRate { 0.0 };
    std::int64_t numChannels { 0 };
    // Bytes a frame takes in the file: PCM only (0 for the compressed formats).
    std::int64_t bytesPerFrame { 0 };
    // None when the header leaves the length to the stream (a FLAC of unknown length, Ogg
    // Vorbis, a WAV written while it was recorded).
    std::optional<std::int64_t> declaredFrames;
};

// A header read: its fields, or why the file is refused. Neither when the file does not start as
// this container does, so that a caller may ask another.
struct AudioHeaderReading
{
    std::optional<AudioHeaderFields> fields;
    juce::String refusal;

    bool recognised() const noexcept { return fields.has_value() || refusal.isNotEmpty(); }

    static AudioHeaderReading notThisContainer() { return {}; }
    static AudioHeaderReading refused(juce::String why) { return { std::nullopt, std::move(why) }; }
    static AudioHeaderReading read(AudioHeaderFields fields) { return { fields, {} }; }
};

// Reads the header of `stream` from its start as `container` lays it out, within the stream's
// length; reads a few hundred bytes and walks chunks by their sizes, allocating nothing.
AudioHeaderReading readAudioHeader(juce::InputStream& stream, AudioContainer container);

} // namespace nolk::audio
