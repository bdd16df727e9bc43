#pragma once

namespace nolk::audio::live
{

// A slot's X and Y at the first sample of a chunk and after its last sample.
struct SlotControlRamp
{
    float startX { 0.0f };
    float endX { 0.0f };
    float startY { 0.0f };
    float endY { 0.0f };
};

} // namespace nolk::audio::live
