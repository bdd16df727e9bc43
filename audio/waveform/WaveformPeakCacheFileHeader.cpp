/*
 * Writes and reads the header in front of the peak data, field by field in little-endian order, so
 * the file does not depend on the machine's byte order or struct padding. writeTo and readFrom
 * must keep the same order and widths, as nothing in the file names a field. Reading goes through
 * FieldReader, which returns an empty optional when the stream runs short, and readFrom turns that
 * into an outcome. A successful read leaves the stream at the first byte of the data block.
 */
#include "audio/waveform/WaveformPeakCacheFileHeader.h"

#include <juce_core/juce_core.h>

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace nolk::audio
{

namespace
{

// Shifts out the lowest byte first, so 0x01020304 is written as 04 03 02 01. It takes unsigned
// types, and the signed writers below cast first, which keeps the bit pattern: -1 becomes four or
// eight FF bytes.
template <typename Unsigned>
bool writeLittleEndian(juce::OutputStream& stream, Unsigned value)
{
    unsigned char bytes[sizeof(Unsigned)];
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
    return stream.write(bytes, sizeof(bytes));
}

bool writeInt32(juce::OutputStream& stream, std::int32_t value)
{
    return writeLittleEndian(stream, static_cast<std::uint32_t>(value));
}

bool writeInt64(juce::OutputStream& stream, std::int64_t value)
{
    return writeLittleEndian(stream, static_cast<std::uint64_t>(value));
}

bool writeString(juce::OutputStream& stream, const std::string& text)
{
    // Longer texts are cut so that the length always fits its field.
    const auto length = std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max());
    // The text is stored as a 32-bit byte count followed by its bytes, with no terminator. An
    // empty text is just a count of 0.
    return writeLittleEndian(stream, static_cast<std::uint32_t>(length)) && stream.write(text.data(), length);
}

// Checked little-endian reads that know how many bytes the stream still holds.
class FieldReader
{
public:
    explicit FieldReader(juce::InputStream& source) : stream(source) {}

    template <typename Unsigned>
    std::optional<Unsigned> readUnsigned()
    {
        unsigned char bytes[sizeof(Unsigned)];
        // A short read counts as no value at all, so a truncated file never yields a half-filled
        // number.
        if (stream.read(bytes, sizeof(bytes)) != static_cast<int>(sizeof(bytes)))
            return std::nullopt;

        Unsigned value = 0;
        // Each byte is widened before the shift, since a plain unsigned char would be promoted to
        // int and could not be shifted by 32 or more.
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
            value |= static_cast<Unsigned>(bytes[i]) << (8 * i);
        return value;
    }

    std::optional<std::int32_t> readInt32()
    {
        if (auto bits = readUnsigned<std::uint32_t>())
            return static_cast<std::int32_t>(*bits);
        return std::nullopt;
    }

    std::optional<std::int64_t> readInt64()
    {
        if (auto bits = readUnsigned<std::uint64_t>())
            return static_cast<std::int64_t>(*bits);
        return std::nullopt;
    }

    std::optional<double> readDouble()
    {
        // The stored bits are taken over as they are, so a rate comes back exactly as writeTo
        // stored it.
        if (auto bits = readUnsigned<std::uint64_t>())
            return std::bit_cast<double>(*bits);
        return std::nullopt;
    }

    // The length is checked against the bytes left before anything is allocated, so a
    // damaged length costs nothing.
    std::optional<std::string> readString()
    {
        const auto length = readUnsigned<std::uint32_t>();
        if (! length || *length > WaveformPeakCacheFileHeader::maxStringBytes
            || static_cast<std::int64_t>(*length) > stream.getNumBytesRemaining())
            return std::nullopt;

        std::string text(*length, '\0');
        // An empty text is valid and needs no read.
        if (*length > 0 && stream.read(text.data(), static_cast<int>(*length)) != static_cast<int>(*length))
            return std::nullopt;
        return text;
    }

private:
    juce::InputStream& stream;
};

} // namespace

bool WaveformPeakCacheFileHeader::writeTo(juce::OutputStream& stream) const
{
    // The chain stops at the first failed write, so false can leave part of a header in the
    // stream. The caller has to discard that output, as save does with its temporary file.
    return writeLittleEndian(stream, magicValue)
        && writeInt32(stream, version)
        && writeInt32(stream, reserved)
        && writeString(stream, sourceKey)
        && writeString(stream, contentHash)
        && writeInt64(stream, fileSizeBytes)
        && writeInt64(stream, lastModifiedMs)
        && writeInt64(stream, sourceLengthSamples)
        && writeLittleEndian(stream, std::bit_cast<std::uint64_t>(sourceSampleRate))
        && writeInt32(stream, numChannels)
        && writeInt32(stream, peakCount)
        && writeInt32(stream, encoding)
        && writeInt64(stream, dataBytes)
        && writeLittleEndian(stream, checksum);
}

// The fields are set in groups as they are read, so after any outcome but ok the object may hold a
// mix of new and old values and must not be used.
WaveformPeakCacheFileHeader::ReadOutcome WaveformPeakCacheFileHeader::readFrom(juce::InputStream& stream)
{
    FieldReader reader(stream);

    const auto magic = reader.readUnsigned<std::uint32_t>();
    if (! magic || *magic != magicValue)
        return ReadOutcome::invalid;

    const auto storedVersion = reader.readInt32();
    if (! storedVersion)
        return ReadOutcome::invalid;
    // A different version ends the read here, because the layout of what follows is known only for
    // the current one. The version found is kept in the object.
    version = *storedVersion;
    if (version != currentVersion)
        return ReadOutcome::versionMismatch;

    // The reserved field has no meaning yet; it only has to be there.
    const auto storedReserved = reader.readInt32();
    auto storedKey = reader.readString();
    // The hash is read only if the key was, since after a bad key length the stream is no longer
    // at the start of a field.
    auto storedHash = storedKey ? reader.readString() : std::nullopt;
    if (! storedReserved || ! storedKey || ! storedHash)
        return ReadOutcome::invalid;

    reserved = *storedReserved;
    sourceKey = std::move(*storedKey);
    contentHash = std::move(*storedHash);

    // Separate statements fix the order of the reads, which has to match writeTo. They can be
    // tested together afterwards, because a failed read only leaves its optional empty.
    const auto size = reader.readInt64();
    const auto modified = reader.readInt64();
    const auto length = reader.readInt64();
    const auto rate = reader.readDouble();
    const auto channels = reader.readInt32();
    const auto peaks = reader.readInt32();
    const auto storedEncoding = reader.readInt32();
    const auto storedDataBytes = reader.readInt64();
    const auto storedChecksum = reader.readUnsigned<std::uint64_t>();
    if (! size || ! modified || ! length || ! rate || ! channels || ! peaks || ! storedEncoding
        || ! storedDataBytes || ! storedChecksum)
        return ReadOutcome::invalid;

    fileSizeBytes = *size;
    lastModifiedMs = *modified;
    sourceLengthSamples = *length;
    sourceSampleRate = *rate;
    numChannels = *channels;
    peakCount = *peaks;
    encoding = *storedEncoding;
    dataBytes = *storedDataBytes;
    checksum = *storedChecksum;
    return ReadOutcome::ok;
}

} // namespace nolk::audio
