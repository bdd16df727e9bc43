#pragma once

#include "domain/PadTrackId.h"

namespace nolk::ui
{

// Where a drag over the pads page would land: a pad cell, or the pad editor's waveform (which
// stands for the selected pad).
struct FileDropTarget
{
    enum class Kind : int
    {
        none = 0,
        padCell = 1,
        padEditorWaveform = 2,
    };

    Kind kind { Kind::none };
    domain::PadTrackId padTrackId { domain::GroupId { 0 }, 0 };
};

} // namespace nolk::ui
