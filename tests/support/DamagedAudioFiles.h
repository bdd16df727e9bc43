#pragma once

#include "tests/support/GeneratedAudioFiles.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::test
{

// Damaged and hostile audio files, as fuzzing, a failed download or another program leaves them,
// written at test time. Each returns false (with the reason added as a test failure) when the
// file could not be written.
class DamagedAudioFiles
{
public:
    // A real MP3 (the `lame` command) whose Info header then announces `declaredFrames` frames.
    static bool writeMp3DeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                        std::uint32_t declaredFrames);
    // A real MP3 cut after half of its bytes, in the middle of a frame.
    static bool writeTruncatedMp3(const juce::File& file, const GeneratedAudio& audio);
    // Two MP3s joined end to end; with different rates the stream changes rate part way.
    static bool writeJoinedMp3s(const juce::File& file, const GeneratedAudio& first, const GeneratedAudio& second);
    // 16 bytes: an MPEG-2 Layer III header (24 kHz, joint stereo with intensity stereo) and the
    // start of its side information, whose right channel names 279 big-value pairs and 16 bits
    // of audio. Decoded with zeros for the bytes that are not there, the right channel's last
    // values lie in the last scale-factor band, which sent the framework's decoder to index 576
    // of a float[576] (its intensity-stereo loop over a long block).
    static bool writeIntensityStereoOverflowFrame(const juce::File& file);

    // A real FLAC whose stream information then announces `declaredFrames` frames (36 bits).
    static bool writeFlacDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                         std::uint64_t declaredFrames);
    // A real FLAC cut after half of its bytes.
    static bool writeTruncatedFlac(const juce::File& file, const GeneratedAudio& audio);
    // A real Ogg Vorbis file whose last page then names `declaredFrames` as its position (the
    // page's checksum made right again), so that it declares that length. Needs audio of more
    // than one page (a second or two): a lone audio page's position only moves its start.
    static bool writeOggVorbisDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                              std::uint64_t declaredFrames);

    // 118 bytes: an AIFF whose common chunk declares 2 channels, 56,320 frames and 0 bits per
    // sample, with no sound data chunk (the framework's reader divided by its frame size of 0).
    static bool writeZeroBitAiff(const juce::File& file);
    // 364 bytes: a 16-bit stereo WAV of 80 frames of silence whose header declares `sampleRate`.
    static bool writeWavDeclaringRate(const juce::File& file, std::uint32_t sampleRate);
    // 312 bytes: FLAC stream information declaring `declaredFrames` 16-bit stereo frames at 44.1
    // kHz, then bytes in which libFLAC finds no frame to decode.
    static bool writeUndecodableFlac(const juce::File& file, std::uint64_t declaredFrames);
    // 79 bytes: an AIFF of one 16-bit channel whose comments chunk declares 65,523 comments.
    static bool writeCommentFloodAiff(const juce::File& file);

    // A 32-bit float WAV of exactly these interleaved samples, NaN and infinities included.
    static bool writeFloatWav(const juce::File& file, double sampleRate, int numChannels,
                              const std::vector<float>& interleavedSamples);
};

} // namespace nolk::test
