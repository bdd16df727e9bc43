#pragma once

#include "domain/AudioSampleSource.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::audio
{

// An audio file made ready for a project's assets, possibly on another thread: the bytes to
// store (the source itself, or a copy the preparation wrote), their content hash, and what the
// probe read. Nothing of the project has changed yet.
struct PreparedAudioAsset
{
    bool succeeded { false };
    bool cancelled { false };
    juce::String errorMessage; // empty on success

    juce::File file;      // the bytes to store; none when the store holds them already
    bool ownsFile { false }; // a copy of the preparation's own: whoever takes it moves or deletes it
    juce::String extension;  // normalised, without the dot
    std::string contentHash; // ContentHash of the bytes
    domain::AudioSampleMetadata metadata;
    std::string displayName; // the source's name without its extension
    juce::String sourceName; // the source's file name, for messages and the log

    // Deletes the preparation's own copy, if any (a preparation that is not taken).
    void discard() const
    {
        if (ownsFile && file.existsAsFile())
            file.deleteFile();
    }
};

} // namespace nolk::audio
