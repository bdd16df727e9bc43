/*
 * Builds small WAV files in memory and checks what the parser reads from them: rate, channels,
 * frames and length in seconds, or nothing when the header is unusable. The helpers nest, from
 * little-endian numbers to chunks to a whole RIFF file, so that a case can break one part and keep
 * the rest well formed. Each case goes through both overloads of the parser, which must agree.
 */
#include "project/importers/WavMetadata.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using nolk::project::parseWavMetadata;
using nolk::project::WavMetadata;

namespace
{
// Lowest byte first, as RIFF stores its numbers: littleEndian(48000, 4) gives 80 bb 00 00. Higher
// bytes that do not fit in the size are dropped.
std::string littleEndian(std::uint32_t value, int size)
{
    std::string bytes;

    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));

    return bytes;
}

// No padding byte is added after data of odd length; the case that needs one appends it itself.
std::string chunk(const std::string& id, const std::string& data, std::uint32_t declaredSize)
{
    return id + littleEndian(declaredSize, 4) + data;
}

std::string chunk(const std::string& id, const std::string& data)
{
    return chunk(id, data, static_cast<std::uint32_t>(data.size()));
}

// The fields are the PCM tag 1, channels, rate, bytes per second, bytes per frame and bits. Two
// channels of 16 bits give 4 bytes per frame, and 192000 per second at 48000. One channel of 4
// bits gives 0 by integer division. A size of 14 cuts off the bits field, which takes the last two
// of the 16 bytes.
std::string formatData(int channels, std::uint32_t rate, int bits, std::size_t size = 16)
{
    auto data = littleEndian(1, 2) + littleEndian(static_cast<std::uint32_t>(channels), 2) + littleEndian(rate, 4) +
                littleEndian(rate * static_cast<std::uint32_t>(channels * bits / 8), 4) +
                littleEndian(static_cast<std::uint32_t>(channels * bits / 8), 2) +
                littleEndian(static_cast<std::uint32_t>(bits), 2);
    data.resize(size, '\0');
    return data;
}

std::string riff(const std::string& chunks)
{
    // The RIFF size counts the four letters of WAVE but not its own eight-byte header.
    return "RIFF" + littleEndian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

struct WavCase
{
    std::string name;
    std::string bytes;
    std::optional<WavMetadata> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw contents of the struct.
void PrintTo(const WavCase& c, std::ostream* out)
{
    *out << c.name;
}

class WavMetadataTest : public testing::TestWithParam<WavCase>
{
};

TEST_P(WavMetadataTest, ReadsTheHeader)
{
    EXPECT_EQ(parseWavMetadata(GetParam().bytes), GetParam().expected);

    const juce::MemoryBlock block(GetParam().bytes.data(), GetParam().bytes.size());
    EXPECT_EQ(parseWavMetadata(block), GetParam().expected);
}

const std::string oneSecond = nolk::test::pcmWavBytes(2, 48000, 16, 48000);

// Frames are data bytes divided by bytes per frame, and seconds are frames divided by rate: 500
// bytes at one byte per frame and 1000 Hz give 0.5. Data cut short by a single byte, data below
// one frame, and frames of zero bytes all keep rate and channels but report no frames. A missing
// or short format chunk, a zero rate or a wrong signature gives nullopt. The names become test
// names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavMetadataTest,
    testing::Values(
        WavCase { "complete", oneSecond, WavMetadata { 48000.0, 2, 48000, 1.0 } },
        WavCase { "dataCutShort", oneSecond.substr(0, oneSecond.size() - 1), WavMetadata { 48000.0, 2, 0, 0.0 } },
        WavCase { "fourBits", riff(chunk("fmt ", formatData(1, 8000, 4)) + chunk("data", std::string(100, 'x'))),
                  WavMetadata { 8000.0, 1, 0, 0.0 } },
        WavCase { "shortFormatChunkIgnored",
                  riff(chunk("fmt ", formatData(2, 44100, 16, 14)) + chunk("data", std::string(8, 'x'))),
                  std::nullopt },
        WavCase { "laterFormatChunkCounts",
                  riff(chunk("fmt ", formatData(2, 44100, 16, 14)) + chunk("fmt ", formatData(1, 22050, 16)) +
                       chunk("data", std::string(22050 * 2, 'x'))),
                  WavMetadata { 22050.0, 1, 22050, 1.0 } },
        WavCase { "oddChunkPadded",
                  riff(chunk("LIST", "abc") + std::string(1, '\0') + chunk("fmt ", formatData(1, 1000, 8)) +
                       chunk("data", std::string(500, 'x'))),
                  WavMetadata { 1000.0, 1, 500, 0.5 } },
        WavCase { "lessThanOneFrame", riff(chunk("fmt ", formatData(2, 1000, 16)) + chunk("data", "ab")),
                  WavMetadata { 1000.0, 2, 0, 0.0 } },
        WavCase { "noFormat", riff(chunk("data", std::string(16, 'x'))), std::nullopt },
        WavCase { "zeroRate", riff(chunk("fmt ", formatData(2, 0, 16)) + chunk("data", std::string(16, 'x'))),
                  std::nullopt },
        WavCase { "notRiff", "RIFX" + oneSecond.substr(4, 40), std::nullopt },
        WavCase { "notWave", oneSecond.substr(0, 8) + "AVI " + oneSecond.substr(12, 40), std::nullopt },
        WavCase { "underTwentyBytes", oneSecond.substr(0, 19), std::nullopt }, WavCase { "empty", "", std::nullopt }),
    [](const testing::TestParamInfo<WavCase>& info) { return info.param.name; });
} // namespace
