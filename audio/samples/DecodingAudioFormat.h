#pragma once

#include "audio/samples/CheckedAudioFormatReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace nolk::audio
{

// What opening a file with one format gives: a reader, or why a format that knows the file
// refuses it (a sentence the user reads). Neither when the file is not of that format.
struct AudioFileOpening
{
    std::unique_ptr<CheckedAudioFormatReader> reader;
    juce::String refusal;
};

// A format of the registry: it only decodes, and says why it refuses a file it knows.
class DecodingAudioFormat : public juce::AudioFormat
{
public:
    using juce::AudioFormat::AudioFormat;

    // A reader owning `stream`; on failure the stream is deleted when `deleteStreamIfOpeningFails`.
    virtual AudioFileOpening open(juce::InputStream* stream, bool deleteStreamIfOpeningFails) = 0;

    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool deleteStreamIfOpeningFails) final
    {
        return open(stream, deleteStreamIfOpeningFails).reader.release();
    }

    // Never: these formats only decode.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) final
    {
        return nullptr;
    }

    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
};

} // namespace nolk::audio
