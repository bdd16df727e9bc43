/*
 * Finds how many samples of a FLAC file can be decoded and sets that beside the number the file
 * declares. libFLAC does the reading through the callbacks below, which share one scan object:
 * some serve bytes from its input stream, others record sample counts in it. The metadata pass
 * must come first, because it supplies the declared count. One seek to the last declared sample
 * then settles an intact file, and only when that seek fails is the whole stream decoded and
 * counted.
 */
#include "audio/samples/FlacStreamLength.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "platform/CheckedInputFile.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace nolk::audio
{

namespace
{

// Sample counts here are per channel, as in libFLAC, so a stereo block of 4096 samples adds 4096
// to decoded, not 8192.
struct FlacLengthScan
{
    std::unique_ptr<juce::InputStream> input;
    std::int64_t declared { 0 };
    std::int64_t decoded { 0 };
};

FlacLengthScan& scanOf(void* clientData)
{
    return *static_cast<FlacLengthScan*>(clientData);
}

FLAC__StreamDecoderReadStatus readFlacBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                            void* clientData)
{
    // JUCE streams take an int length, so a larger request is cut down; libFLAC accepts fewer
    // bytes than it asked for.
    const auto wanted = static_cast<int>(std::min<size_t>(*bytes, static_cast<size_t>(std::numeric_limits<int>::max())));
    const auto got = scanOf(clientData).input->read(buffer, wanted);
    *bytes = got > 0 ? static_cast<size_t>(got) : 0;
    // A read error returns a negative count and is treated like the end of the stream, so decoding
    // stops there.
    return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderSeekStatus seekFlacBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData)
{
    auto& input = *scanOf(clientData).input;
    // An offset equal to the length is still accepted; only a position past the end is refused.
    if (offset > static_cast<FLAC__uint64>(input.getTotalLength()))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    return input.setPosition(static_cast<juce::int64>(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus tellFlacBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* clientData)
{
    *offset = static_cast<FLAC__uint64>(scanOf(clientData).input->getPosition());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus lengthOfFlacBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* clientData)
{
    *length = static_cast<FLAC__uint64>(scanOf(clientData).input->getTotalLength());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool flacBytesExhausted(const FLAC__StreamDecoder*, void* clientData)
{
    return scanOf(clientData).input->isExhausted() ? 1 : 0;
}

// Counts frames instead of keeping them; during a seek it is handed the frame that was found.
FLAC__StreamDecoderWriteStatus countFlacFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const[], void* clientData)
{
    scanOf(clientData).decoded += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void keepFlacStreamInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* clientData)
{
    // The metadata payload is a union, so stream_info may be read only for this block type.
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        scanOf(clientData).declared = static_cast<std::int64_t>(metadata->data.stream_info.total_samples);
}

// A damaged frame is skipped by the library, as the framework's reader skips it.
void ignoreFlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct FlacDecoderDeleter
{
    void operator()(FLAC__StreamDecoder* decoder) const noexcept { FLAC__stream_decoder_delete(decoder); }
};

} // namespace

std::optional<DeclaredAndDecodableLength> flacStreamLength(const juce::File& file)
{
    // Declared before the decoder so that it is destroyed after it: the decoder keeps a pointer to
    // it as client data.
    FlacLengthScan scan;
    scan.input = platform::openCheckedFileStream(file, maximumAudioFileBytes);
    const std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter> decoder(FLAC__stream_decoder_new());
    // The order matters: the stream must exist before libFLAC starts, and declared is filled only
    // by the metadata pass. FLAC uses a total of 0 for an unknown length.
    if (scan.input == nullptr || decoder == nullptr
        || FLAC__stream_decoder_init_stream(decoder.get(), readFlacBytes, seekFlacBytes, tellFlacBytes,
                                            lengthOfFlacBytes, flacBytesExhausted, countFlacFrame,
                                            keepFlacStreamInfo, ignoreFlacError, &scan)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata(decoder.get()) || scan.declared <= 0)
        return std::nullopt;

    // Sample positions start at 0, so a declared length of 44100 is tested by seeking to 44099.
    if (FLAC__stream_decoder_seek_absolute(decoder.get(), static_cast<FLAC__uint64>(scan.declared - 1)))
        return DeclaredAndDecodableLength { scan.declared, scan.declared };

    // The last sample is not there: count what decodes from the start.
    scan.decoded = 0;
    // A failed seek leaves the decoder in an error state; the reset clears it and goes back to the
    // start of the stream.
    if (! FLAC__stream_decoder_reset(decoder.get()))
        return DeclaredAndDecodableLength { scan.declared, 0 };
    FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    // Decoding may stop early and still give a useful count: 1000 declared and 800 decoded gives
    // 800. The cap keeps surplus frames from exceeding the declared length.
    return DeclaredAndDecodableLength { scan.declared, std::min(scan.decoded, scan.declared) };
}

} // namespace nolk::audio
