/*
 * Builds small broken or misleading audio files for tests in two ways. Some are laid out field by
 * field in memory, AIFF and FLAC through the big-endian helpers and WAV through JUCE's
 * little-endian writes. The others start as a real file from GeneratedAudioFiles, which is read
 * back, patched, cut or joined in memory and written over the original. saveBytes is the last step
 * of each, and a false from an earlier step skips it.
 */
#include "tests/support/DamagedAudioFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace nolk::test
{

namespace
{

// A failure is recorded without stopping the test, and the false result lets callers chain steps
// with && and skip the rest.
bool loadBytes(const juce::File& file, juce::MemoryBlock& bytes)
{
    if (file.loadFileAsData(bytes))
        return true;
    ADD_FAILURE() << "Could not read back " << file.getFullPathName();
    return false;
}

bool saveBytes(const juce::File& file, const void* data, size_t size)
{
    if (file.replaceWithData(data, size))
        return true;
    ADD_FAILURE() << "Could not rewrite " << file.getFullPathName();
    return false;
}

// The first offset of `tag` at or after `from`, or -1.
long long findBytes(const juce::MemoryBlock& bytes, const char* tag, size_t from = 0)
{
    const auto length = std::strlen(tag);
    const auto* data = static_cast<const char*>(bytes.getData());
    // Adding the length to the offset, rather than subtracting it from the size, keeps the
    // unsigned arithmetic from wrapping when the block is shorter than the tag.
    for (size_t offset = from; offset + length <= bytes.getSize(); ++offset)
        if (std::memcmp(data + offset, tag, length) == 0)
            return static_cast<long long>(offset);
    return -1;
}

// The whole file is in memory before it is overwritten. An odd size rounds down: 1001 bytes leave
// 500.
bool cutToHalf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    return loadBytes(file, bytes) && saveBytes(file, bytes.getData(), bytes.getSize() / 2);
}

// Ogg's page checksum: CRC-32 with polynomial 0x04c11db7, most significant bit first, from 0.
std::uint32_t oggPageChecksum(const std::uint8_t* page, size_t size)
{
    std::uint32_t crc = 0;
    for (size_t index = 0; index < size; ++index)
    {
        // The byte enters at the top of the register, and each set bit shifted out folds the
        // polynomial in. From 0, a byte 0x01 gives 0x01000000, seven shifts make it 0x80000000,
        // and the eighth leaves 0x04c11db7.
        crc ^= std::uint32_t { page[index] } << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Writes the lowest `bytes` bytes of the value, highest first, and drops the bits above them:
// 56320 in 4 bytes becomes 00 00 DC 00.
void writeBigEndian(juce::MemoryOutputStream& out, std::uint64_t value, int bytes)
{
    for (int byte = bytes - 1; byte >= 0; --byte)
        out.writeByte(static_cast<char>((value >> (8 * byte)) & 0xff));
}

// The 80-bit extended float of an AIFF common chunk for a whole number of Hz.
void writeExtendedRate(juce::MemoryOutputStream& out, std::uint64_t rate)
{
    // The format stores its leading 1 bit explicitly, so the rate is shifted up until bit 63 is
    // set. 44100 takes 48 shifts, leaving exponent 15, stored with its bias as 16398. The rate
    // must not be 0, as the loop would then never end.
    int exponent = 63;
    while ((rate & (std::uint64_t { 1 } << 63)) == 0)
    {
        rate <<= 1;
        --exponent;
    }
    writeBigEndian(out, static_cast<std::uint64_t>(16383 + exponent), 2);
    writeBigEndian(out, rate, 8);
}

void writeChunk(juce::MemoryOutputStream& out, const char* id, const juce::MemoryOutputStream& body)
{
    out.write(id, 4);
    // The size counts the body without the 8 bytes of id and size. No pad byte is added after a
    // body of odd length.
    writeBigEndian(out, body.getDataSize(), 4);
    out.write(body.getData(), body.getDataSize());
}

bool saveAiff(const juce::File& file, const juce::MemoryOutputStream& chunks)
{
    juce::MemoryOutputStream out;
    out.write("FORM", 4);
    // The form's size includes the 4 bytes of "AIFF" but not the 8 before them, so 106 bytes of
    // chunks give 110 in a file of 118.
    writeBigEndian(out, 4 + chunks.getDataSize(), 4);
    out.write("AIFF", 4);
    out.write(chunks.getData(), chunks.getDataSize());
    return saveBytes(file, out.getData(), out.getDataSize());
}

// The body is 2 + 4 + 2 + 10 = 18 bytes, 26 with the chunk header; the callers that work towards a
// fixed file size subtract that 26.
void writeCommonChunk(juce::MemoryOutputStream& out, int channels, std::uint32_t frames, int bits, std::uint64_t rate)
{
    juce::MemoryOutputStream common;
    writeBigEndian(common, static_cast<std::uint64_t>(channels), 2);
    writeBigEndian(common, frames, 4);
    writeBigEndian(common, static_cast<std::uint64_t>(bits), 2);
    writeExtendedRate(common, rate);
    writeChunk(out, "COMM", common);
}

} // namespace

bool DamagedAudioFiles::writeZeroBitAiff(const juce::File& file)
{
    juce::MemoryOutputStream chunks;
    writeCommonChunk(chunks, 2, 56320, 0, 44100);
    juce::MemoryOutputStream annotation;
    // Fills the file up to 118 bytes: less the form header (12), the common chunk (26) and this
    // chunk's own header (8), 72 remain.
    annotation.writeRepeatedByte(0, 118 - 12 - 26 - 8);
    writeChunk(chunks, "ANNO", annotation);
    return saveAiff(file, chunks);
}

bool DamagedAudioFiles::writeWavDeclaringRate(const juce::File& file, std::uint32_t sampleRate)
{
    juce::MemoryOutputStream out;
    // The header takes 44 bytes, which leaves 320, or 80 frames of 4 bytes.
    constexpr int dataBytes = 364 - 44;
    out.write("RIFF", 4);
    out.writeInt(364 - 8);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(1);
    out.writeShort(2);
    out.writeInt(static_cast<int>(sampleRate));
    // The byte rate is computed unsigned, so a huge declared rate wraps modulo 2^32 instead of
    // overflowing a signed int.
    out.writeInt(static_cast<int>(sampleRate * 4u));
    out.writeShort(4);
    out.writeShort(16);
    out.write("data", 4);
    out.writeInt(dataBytes);
    out.writeRepeatedByte(0, dataBytes);
    return saveBytes(file, out.getData(), out.getDataSize());
}

// The signature (4), block header (4) and stream information (34) take 42 bytes, so 270 bytes of
// filler complete the 312. The declared count is masked to 36 bits so that it can't spill into the
// sample width above it.
bool DamagedAudioFiles::writeUndecodableFlac(const juce::File& file, std::uint64_t declaredFrames)
{
    juce::MemoryOutputStream out;
    out.write("fLaC", 4);
    // The last metadata block: stream information of 34 bytes.
    writeBigEndian(out, 0x80000022, 4);
    // Smallest and largest block size, then smallest and largest frame size, where FLAC reads 0 as
    // unknown.
    writeBigEndian(out, 4096, 2);
    writeBigEndian(out, 4096, 2);
    writeBigEndian(out, 0, 3);
    writeBigEndian(out, 0, 3);
    // 44100 Hz (20 bits), 2 channels (3 bits, less one), 16 bits (5 bits, less one), the count
    // (36 bits).
    writeBigEndian(out, (std::uint64_t { 44100 } << 44) | (std::uint64_t { 1 } << 41) | (std::uint64_t { 15 } << 36)
                            | (declaredFrames & 0xFFFFFFFFFULL),
                   8);
    out.writeRepeatedByte(0, 16); // no checksum of the audio
    // No frame's sync code (14 set bits) anywhere in the rest.
    out.writeRepeatedByte(0x55, 312 - 42);
    return saveBytes(file, out.getData(), out.getDataSize());
}

bool DamagedAudioFiles::writeCommentFloodAiff(const juce::File& file)
{
    juce::MemoryOutputStream chunks;
    writeCommonChunk(chunks, 1, 10, 16, 44100);
    juce::MemoryOutputStream comments;
    writeBigEndian(comments, 65523, 2);
    // What is left of 79 bytes after the form header (12), common chunk (26), chunk header (8),
    // comment count (2) and final byte (1) is 30, far too little for the comments declared.
    comments.writeRepeatedByte(0, 79 - 12 - 26 - 8 - 2 - 1);
    writeChunk(chunks, "COMT", comments);
    chunks.writeByte(0); // the pad byte of the odd-sized chunk
    return saveAiff(file, chunks);
}

bool DamagedAudioFiles::writeMp3DeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                                std::uint32_t declaredFrames)
{
    juce::MemoryBlock bytes;
    if (! GeneratedAudioFiles::writeMp3(file, audio) || ! loadBytes(file, bytes))
        return false;
    // LAME names this header "Info" for constant and "Xing" for variable bit rate; the layout
    // after the name is the same.
    auto tag = findBytes(bytes, "Info");
    if (tag < 0)
        tag = findBytes(bytes, "Xing");
    auto* data = static_cast<std::uint8_t*>(bytes.getData());
    // The flags, then the frame count, both big-endian.
    if (tag < 0 || static_cast<size_t>(tag) + 12 > bytes.getSize() || (data[tag + 7] & 1) == 0)
    {
        ADD_FAILURE() << file.getFullPathName() << " has no Info header with a frame count";
        return false;
    }
    // The count follows the 4-byte name and 4 bytes of flags, whose lowest bit, checked above,
    // says that it is present.
    for (int byte = 0; byte < 4; ++byte)
        data[tag + 8 + byte] = static_cast<std::uint8_t>(declaredFrames >> (8 * (3 - byte)));
    return saveBytes(file, bytes.getData(), bytes.getSize());
}

bool DamagedAudioFiles::writeTruncatedMp3(const juce::File& file, const GeneratedAudio& audio)
{
    return GeneratedAudioFiles::writeMp3(file, audio) && cutToHalf(file);
}

bool DamagedAudioFiles::writeJoinedMp3s(const juce::File& file, const GeneratedAudio& first,
                                        const GeneratedAudio& second)
{
    const auto secondFile = file.getSiblingFile(file.getFileNameWithoutExtension() + "-second.mp3");
    juce::MemoryBlock joined;
    juce::MemoryBlock secondBytes;
    const bool written = GeneratedAudioFiles::writeMp3(file, first) && GeneratedAudioFiles::writeMp3(secondFile, second)
                         && loadBytes(file, joined) && loadBytes(secondFile, secondBytes);
    // Deleted before the result is checked, so the temporary sibling goes away on failure too.
    secondFile.deleteFile();
    if (! written)
        return false;
    joined.append(secondBytes.getData(), secondBytes.getSize());
    return saveBytes(file, joined.getData(), joined.getSize());
}

bool DamagedAudioFiles::writeIntensityStereoOverflowFrame(const juce::File& file)
{
    // Header FF F3 14 50: MPEG-2, Layer III, no checksum, 8 kbit/s, 24 kHz, joint stereo with
    // intensity stereo. Then main_data_begin and private bits 0, the left channel's 63 bits of
    // side information 0, the right channel's part2_3_length 16 (bits 73 to 84 of the side
    // information), big_values 279 (bits 85 to 93) and the first two bits of its global gain.
    const std::uint8_t frame[16] = { 0xff, 0xf3, 0x14, 0x50, 0x00, 0x00, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x84, 0x5f };
    return saveBytes(file, frame, sizeof(frame));
}

bool DamagedAudioFiles::writeFlacDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                                 std::uint64_t declaredFrames)
{
    juce::MemoryBlock bytes;
    if (! GeneratedAudioFiles::writeFlac(file, audio) || ! loadBytes(file, bytes))
        return false;
    // "fLaC", the stream information's block header, then 10 bytes (block and frame sizes) and
    // 20 + 3 + 5 bits (rate, channels, sample width) before the 36 bits of the frame count.
    if (bytes.getSize() < 42 || findBytes(bytes, "fLaC") != 0)
    {
        ADD_FAILURE() << file.getFullPathName() << " does not start with FLAC stream information";
        return false;
    }
    // Skips the signature, the block header, the 10 bytes of sizes and the first 3 bytes of the
    // packed fields, landing on the byte that the sample width and the count share.
    auto* count = static_cast<std::uint8_t*>(bytes.getData()) + 4 + 4 + 13;
    // The high four bits belong to the sample width and must survive. A count of 0x123456789 puts
    // 1 in the low four bits and 23 45 67 89 in the next four bytes.
    count[0] = static_cast<std::uint8_t>((count[0] & 0xf0) | ((declaredFrames >> 32) & 0x0f));
    for (int byte = 0; byte < 4; ++byte)
        count[1 + byte] = static_cast<std::uint8_t>(declaredFrames >> (8 * (3 - byte)));
    return saveBytes(file, bytes.getData(), bytes.getSize());
}

bool DamagedAudioFiles::writeTruncatedFlac(const juce::File& file, const GeneratedAudio& audio)
{
    return GeneratedAudioFiles::writeFlac(file, audio) && cutToHalf(file);
}

bool DamagedAudioFiles::writeOggVorbisDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                                      std::uint64_t declaredFrames)
{
    juce::MemoryBlock bytes;
    if (! GeneratedAudioFiles::writeOggVorbis(file, audio) || ! loadBytes(file, bytes))
        return false;
    // Each hit replaces the one before, so the last page remains; the search resumes 4 bytes on,
    // past the tag just found.
    long long lastPage = -1;
    for (auto page = findBytes(bytes, "OggS"); page >= 0; page = findBytes(bytes, "OggS", static_cast<size_t>(page) + 4))
        lastPage = page;
    auto* page = static_cast<std::uint8_t*>(bytes.getData()) + (lastPage < 0 ? 0 : lastPage);
    const auto available = bytes.getSize() - static_cast<size_t>(lastPage < 0 ? 0 : lastPage);
    // The order matters: the fixed 27-byte header must be there before its segment count at byte
    // 26 is read, and then the whole segment table before the loop below reads it.
    if (lastPage < 0 || available < 27 || available < 27u + page[26])
    {
        ADD_FAILURE() << file.getFullPathName() << " has no whole last Ogg page";
        return false;
    }
    // A page is its header, its segment table and the sum of the sizes in that table: two segments
    // of 255 and 10 bytes make 27 + 2 + 265 = 294.
    size_t pageBytes = 27u + page[26];
    for (int segment = 0; segment < page[26]; ++segment)
        pageBytes += page[27 + segment];

    // The granule position at byte 6, little-endian; the checksum at 22, computed over the page
    // with its own bytes zero.
    for (int byte = 0; byte < 8; ++byte)
        page[6 + byte] = static_cast<std::uint8_t>(declaredFrames >> (8 * byte));
    // This has to follow the change of position, since the checksum covers those bytes as well;
    // with the old checksum a reader would reject the page.
    std::memset(page + 22, 0, 4);
    const auto checksum = oggPageChecksum(page, std::min(pageBytes, available));
    for (int byte = 0; byte < 4; ++byte)
        page[22 + byte] = static_cast<std::uint8_t>(checksum >> (8 * byte));
    return saveBytes(file, bytes.getData(), bytes.getSize());
}

bool DamagedAudioFiles::writeFloatWav(const juce::File& file, double sampleRate, int numChannels,
                                      const std::vector<float>& interleavedSamples)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = static_cast<int>(interleavedSamples.size() * sizeof(float));
    const auto blockAlign = numChannels * 4;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: "WAVE" (4), the format chunk (24) and the
    // data chunk's header (8) make 36.
    out.writeInt(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(16);
    out.writeShort(3); // IEEE float
    out.writeShort(static_cast<short>(numChannels));
    out.writeInt(static_cast<int>(sampleRate));
    out.writeInt(static_cast<int>(sampleRate) * blockAlign);
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(32);
    out.write("data", 4);
    out.writeInt(dataBytes);
    // The floats are copied as they lie in memory, without conversion or clipping, which keeps NaN
    // and infinities intact.
    out.write(interleavedSamples.data(), static_cast<size_t>(dataBytes));
    return saveBytes(file, out.getData(), out.getDataSize());
}

} // namespace nolk::test
