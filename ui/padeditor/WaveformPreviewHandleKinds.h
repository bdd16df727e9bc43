#pragma once

#include "ui/padeditor/WaveformPreviewComponent.h"

namespace nolk::ui
{

// The S and E handles of the stretch timeline, which set the length the sample region is to have.
inline bool isStretchTimelineHandle(WaveformPreviewComponent::DragHandle handle)
{
    using Handle = WaveformPreviewComponent::DragHandle;
    return handle == Handle::stretchStart || handle == Handle::stretchEnd;
}

} // namespace nolk::ui
