/*
 * Turns raw captured bytes into left and right float samples. The format is reduced to one sample
 * type, then each side gets a reader that knows its buffer, first sample and stride, so one loop
 * serves interleaved and separate channels alike. Both outputs are filled for the whole count,
 * with silence where the source has nothing usable.
 */
#include "desktop/recording/SystemAudioSampleConversion.h"

#include <cstdint>
#include <cstring>

namespace nolk::desktop
{

namespace
{
enum class SampleType
{
    float32,
    int16,
    unreadable,
};

// The bit depth has to match too: 64-bit float or 24-bit integer PCM is unreadable here and
// becomes silence.
SampleType sampleTypeOf(const platform::SystemAudioSampleFormat& format) noexcept
{
    if (! format.linearPcm)
        return SampleType::unreadable;
    if (format.floatingPoint)
        return format.bitsPerChannel == 32 ? SampleType::float32 : SampleType::unreadable;
    return format.bitsPerChannel == 16 ? SampleType::int16 : SampleType::unreadable;
}

// One channel of the source: a buffer, where its first sample sits and the distance between
// samples, all counted in samples.
struct ChannelReader
{
    const platform::SystemAudioBuffer* buffer { nullptr };
    std::int64_t firstSample { 0 };
    std::int64_t stride { 1 };
    SampleType type { SampleType::unreadable };

    float sample(std::int64_t frame) const noexcept
    {
        if (buffer == nullptr || buffer->data == nullptr || type == SampleType::unreadable)
            return 0.0f;
        const std::size_t bytes = type == SampleType::float32 ? sizeof(float) : sizeof(std::int16_t);
        const auto index = static_cast<std::size_t>(firstSample + frame * stride);
        // The whole sample must lie inside the buffer. In 400 bytes of interleaved 16-bit stereo,
        // the right sample of frame 99 has index 199 and ends at byte 400, so it is read; frame
        // 100 is silent.
        if ((index + 1) * bytes > buffer->byteSize)
            return 0.0f;
        const auto* address = static_cast<const unsigned char*>(buffer->data) + index * bytes;
        if (type == SampleType::float32)
        {
            float value;
            // Copied bytewise because the address need not be aligned for a float.
            std::memcpy(&value, address, sizeof value);
            return value;
        }
        std::int16_t value;
        std::memcpy(&value, address, sizeof value);
        // -32768 becomes -1.0 and 32767 just under 1.0.
        return static_cast<float>(value) / 32768.0f;
    }
};
} // namespace

void convertSystemAudio(const platform::SystemAudioDelivery& delivery, int sourceOffset, float* left,
                        float* right, int count) noexcept
{
    if (count <= 0)
        return;
    const auto type = sampleTypeOf(delivery.format);
    if (delivery.buffers == nullptr || delivery.bufferCount <= 0 || sourceOffset < 0 || type == SampleType::unreadable)
    {
        std::memset(left, 0, sizeof(float) * static_cast<std::size_t>(count));
        std::memset(right, 0, sizeof(float) * static_cast<std::size_t>(count));
        return;
    }

    // A count of zero or less is treated as one channel, which keeps the stride at least 1.
    const int channels = delivery.format.channelsPerFrame > 0 ? delivery.format.channelsPerFrame : 1;
    const bool nonInterleaved = delivery.format.nonInterleaved;
    const std::int64_t stride = nonInterleaved ? 1 : channels;
    const ChannelReader leftReader { &delivery.buffers[0], 0, stride, type };
    ChannelReader rightReader = leftReader;
    // With more than two channels the first two are taken; the stride steps over the others when
    // interleaved.
    if (channels >= 2)
    {
        if (! nonInterleaved)
            rightReader.firstSample = 1;
        else if (delivery.bufferCount > 1)
            rightReader.buffer = &delivery.buffers[1];
    }

    for (int frame = 0; frame < count; ++frame)
    {
        // Widened before the addition so that a large offset cannot overflow an int.
        const std::int64_t source = static_cast<std::int64_t>(sourceOffset) + frame;
        left[frame] = leftReader.sample(source);
        right[frame] = rightReader.sample(source);
    }
}

} // namespace nolk::desktop
