/*
 * Packs min and max pairs into bytes and unpacks them again, using shifts and masks so that the
 * layout does not depend on the machine's byte order.
 */
#include "audio/waveform/WaveformPeakQuantiser.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nolk::audio
{

namespace
{

void putInt16(unsigned char* destination, std::int16_t value) noexcept
{
    const auto bits = static_cast<std::uint16_t>(value);
    destination[0] = static_cast<unsigned char>(bits & 0xff);
    destination[1] = static_cast<unsigned char>(bits >> 8);
}

std::int16_t getInt16(const unsigned char* source) noexcept
{
    // Bytes FE FF join to 0xFFFE, which the signed cast turns into -2.
    const auto bits = static_cast<std::uint16_t>(source[0] | (source[1] << 8));
    return static_cast<std::int16_t>(bits);
}

} // namespace

std::int16_t WaveformPeakQuantiser::quantise(float value) noexcept
{
    // Tested first because clamp does not remove a NaN, and casting one to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;

    // In double the product is exact, so rounding happens once: 0.5 gives 16383.5, then 16384.
    // Results stay within -32767 to 32767.
    const double clamped = std::clamp(static_cast<double>(value), -1.0, 1.0);
    // nearbyint follows the default rounding mode, which rounds ties to even.
    return static_cast<std::int16_t>(std::nearbyint(clamped * fullScale));
}

float WaveformPeakQuantiser::dequantise(std::int16_t stored) noexcept
{
    return static_cast<float>(static_cast<double>(stored) / fullScale);
}

std::vector<unsigned char> WaveformPeakQuantiser::encode(const std::vector<WaveformPeak>& peaks)
{
    std::vector<unsigned char> bytes(peaks.size() * bytesPerPeak);
    auto* out = bytes.data();
    for (const auto& peak : peaks)
    {
        putInt16(out, quantise(peak.min));
        putInt16(out + 2, quantise(peak.max));
        out += bytesPerPeak;
    }
    return bytes;
}

std::vector<WaveformPeak> WaveformPeakQuantiser::decode(const unsigned char* bytes, std::size_t peakCount)
{
    std::vector<WaveformPeak> peaks(peakCount);
    for (auto& peak : peaks)
    {
        peak.min = dequantise(getInt16(bytes));
        peak.max = dequantise(getInt16(bytes + 2));
        // Users of the list can then rely on min not lying above max.
        if (peak.max < peak.min)
            std::swap(peak.min, peak.max);
        bytes += bytesPerPeak;
    }
    return peaks;
}

} // namespace nolk::audio
