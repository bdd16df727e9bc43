#pragma once

// The one MP3 encoder of the program (song renders and exports): Debian's LAME library at a
// constant bit rate, behind a small session interface so that a failing encoder can be shown.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{

// One encoding: blocks of float samples in, MP3 bytes out, then the flush.
class Mp3EncoderSession
{
public:
    virtual ~Mp3EncoderSession() = default;

    // Encodes the frames (right is null for mono) into out; the bytes written, or a negative
    // code when the encoder failed.
    virtual int encode(const float* left, const float* right, int frames, unsigned char* out, int capacity) = 0;
    // Writes what the encoder still holds; the bytes written or a negative code.
    virtual int flush(unsigned char* out, int capacity) = 0;
};

// A session for 1 or 2 channels at the rate and constant bit rate, or null when the encoder
// refuses the settings.
using Mp3EncoderFactory =
    std::function<std::unique_ptr<Mp3EncoderSession>(int channels, double sampleRate, int bitRateKbps)>;

// The LAME library's encoder, constant bit rate, no resampling of its own.
std::unique_ptr<Mp3EncoderSession> makeLameMp3Encoder(int channels, double sampleRate, int bitRateKbps);

enum class Mp3WriteOutcome
{
    written,
    fileNotCreated, // the destination could not be opened for writing
    writeFailed,    // the encoder or the file failed, or the result does not decode
    nothingWritten, // the encoder ran without complaint but gave no bytes
    stopped         // the stop request came between two blocks
};

// One MP3 file written block by block, so that audio of any length is encoded in the memory of
// one block. Every encoder call and write is checked; the file is deleted unless `finish`
// finds it complete (bytes that decode through the shared format registry).
class Mp3StreamWriter
{
public:
    // Opens the destination (replacing what it holds) and the encoder for 1 or 2 channels.
    Mp3StreamWriter(const juce::File& destination, int channels, double sampleRate, int bitRateKbps,
                    const Mp3EncoderFactory& makeEncoder = makeLameMp3Encoder);
    ~Mp3StreamWriter();

    Mp3StreamWriter(const Mp3StreamWriter&) = delete;
    Mp3StreamWriter& operator=(const Mp3StreamWriter&) = delete;

    // Encodes the frames (right is null for mono); false once anything failed.
    bool write(const float* left, const float* right, int frames);
    // Flushes the encoder, closes the file and judges it; anything but `written` leaves no file.
    Mp3WriteOutcome finish();
    // Leaves no file, as after a stop request.
    void abandon();

private:
    juce::File destination;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::unique_ptr<Mp3EncoderSession> encoder;
    std::vector<unsigned char> bytes;
    Mp3WriteOutcome failure { Mp3WriteOutcome::written };
    bool closed { false };
};

// Encodes the first numFrames frames of the first one or two channels of the audio into a new
// file. Every encoder call and write is checked, and the closed file must exist, hold bytes and
// decode through the shared format registry; otherwise the file is deleted. The stop request,
// when given, is asked before each block.
Mp3WriteOutcome writeMp3File(const juce::File& destination, const juce::AudioBuffer<float>& audio, int numFrames,
                             double sampleRate, int bitRateKbps, const Mp3EncoderFactory& makeEncoder = makeLameMp3Encoder,
                             const std::function<bool()>& stopRequested = {});

} // namespace nolk::audio
