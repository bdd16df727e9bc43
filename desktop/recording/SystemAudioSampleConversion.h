#pragma once

#include "platform/SystemAudioCaptureBackend.h"

namespace nolk::desktop
{

// Converts `count` frames of a delivery, from frame sourceOffset on, into a left and a right
// float channel. 32-bit float PCM is taken as is and 16-bit integer PCM scaled by 1/32768; any
// other format, a missing buffer or data pointer, and samples beyond a buffer's size are
// silence. One source channel feeds both sides. Interleaved stereo takes its right side from
// the next sample; non-interleaved stereo from the second buffer, or from the first when there
// is no second.
void convertSystemAudio(const platform::SystemAudioDelivery& delivery, int sourceOffset, float* left,
                        float* right, int count) noexcept;

} // namespace nolk::desktop
