/*
 * Checks the conversion of peaks between floats and 16-bit integers, and their layout as bytes.
 * Values are clamped to full scale, multiplied by 32767 and rounded; reading back divides by the
 * same number. The scale is symmetric, so -1 and 1 are stored as -32767 and 32767 and both come
 * back exactly.
 */
#include "audio/waveform/WaveformPeakQuantiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace nolk::audio
{
namespace
{

TEST(WaveformPeakQuantiserTest, StoresClampedValuesRoundedToNearest)
{
    struct Case
    {
        float value;
        std::int16_t stored;
    };
    // Infinity is clamped like any loud value here, whereas the decoder's tests expect silence for
    // it. NaN has no nearest value and is stored as 0.
    const Case cases[] = {
        { 0.0f, 0 },
        { 1.0f, 32767 },
        { -1.0f, -32767 },
        { 1.5f, 32767 },   // beyond full scale: clamped
        { -7.0f, -32767 },
        { 0.5f, 16384 },   // 16383.5: the tie goes to the even neighbour
        { -0.5f, -16384 },
        { 0.25f, 8192 },   // 8191.75
        { 1.0f / 32767.0f * 0.49f, 0 },
        { std::numeric_limits<float>::infinity(), 32767 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& testCase : cases)
        EXPECT_EQ(WaveformPeakQuantiser::quantise(testCase.value), testCase.stored) << testCase.value;
}

TEST(WaveformPeakQuantiserTest, ReadsStoredValuesBackAsFractionsOfFullScale)
{
    EXPECT_EQ(WaveformPeakQuantiser::dequantise(32767), 1.0f);
    EXPECT_EQ(WaveformPeakQuantiser::dequantise(-32767), -1.0f);
    EXPECT_EQ(WaveformPeakQuantiser::dequantise(1000), static_cast<float>(1000.0 / 32767.0));

    // A peak of 1.5 comes back as full scale.
    const auto bytes = WaveformPeakQuantiser::encode({ { -1.5f, 1.5f } });
    // The second argument counts peaks, not bytes; one peak takes four bytes.
    const auto peaks = WaveformPeakQuantiser::decode(bytes.data(), 1);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0], (WaveformPeak { -1.0f, 1.0f }));
}

TEST(WaveformPeakQuantiserTest, EncodesMinThenMaxLittleEndian)
{
    const auto bytes = WaveformPeakQuantiser::encode({ { -0.5f, 0.25f }, { -1.0f, 1.0f } });
    // The bytes are spelt out so that a changed order or width fails here even if encode and
    // decode still agree with each other.
    const std::vector<unsigned char> expected { 0x00, 0xc0, 0x00, 0x20, 0x01, 0x80, 0xff, 0x7f };
    EXPECT_EQ(bytes, expected);
}

TEST(WaveformPeakQuantiserTest, SwapsAPairStoredWithItsMaxBelowItsMin)
{
    // Stored (1000, -1000): min 1000, max -1000.
    const unsigned char bytes[] = { 0xe8, 0x03, 0x18, 0xfc };
    // Decoding puts the pair back in order, so readers can rely on min not exceeding max.
    const auto peaks = WaveformPeakQuantiser::decode(bytes, 1);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].min, static_cast<float>(-1000.0 / 32767.0));
    EXPECT_EQ(peaks[0].max, static_cast<float>(1000.0 / 32767.0));
}

TEST(WaveformPeakQuantiserTest, RoundTripsWithinHalfAStep)
{
    std::vector<WaveformPeak> peaks;
    for (int i = 0; i <= 200; ++i)
    {
        const auto value = static_cast<float>(std::sin(i * 0.1));
        // The absolute value keeps min at or below max. With a negative sine value the pair would
        // be reversed, and decode would swap it and break the comparison below.
        peaks.push_back({ -std::abs(value), std::abs(value) });
    }

    const auto bytes = WaveformPeakQuantiser::encode(peaks);
    ASSERT_EQ(bytes.size(), peaks.size() * 4);
    const auto decoded = WaveformPeakQuantiser::decode(bytes.data(), peaks.size());
    ASSERT_EQ(decoded.size(), peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i)
    {
        // Rounding to nearest is off by at most half a step, 0.5 / 32767; the extra 1e-7 covers
        // float rounding.
        EXPECT_NEAR(decoded[i].min, peaks[i].min, 0.5 / 32767.0 + 1e-7) << i;
        EXPECT_NEAR(decoded[i].max, peaks[i].max, 0.5 / 32767.0 + 1e-7) << i;
    }
}

} // namespace
} // namespace nolk::audio
