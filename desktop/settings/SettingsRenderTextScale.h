#pragma once

namespace nolk::desktop
{

// The render dialog's texts narrow to fit their boxes, down to this share of their size.
inline constexpr float renderTextMinimumScale = 0.82f;

} // namespace nolk::desktop
