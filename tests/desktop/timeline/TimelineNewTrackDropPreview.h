#pragma once

// Whether the SONG timeline previews files dropped below its rows as new tracks starting where the
// drop is aimed. A drag from another program can show the preview while the application still
// holds an earlier point of the path, so the band alone is not enough: its clips' start line has
// to stand at the aimed point too.
#include "tests/desktop/patterns/PatternPageTestSupport.h"

#include <cstdlib>

#include <juce_graphics/juce_graphics.h>

namespace nolk::test
{

// `before` is the pixel at (`canvasLeft` + 300, `bandY`) before the drag; `bandY` lies inside the
// first new-row band. The start line may sit a snap step (about 6 pixels) off `dropX`.
inline bool timelinePreviewsNewTracksAt(const juce::Image& shot, juce::Colour before, int canvasLeft, int bandY,
                                        int dropX)
{
    if (colourDistance(shot.getPixelAt(canvasLeft + 300, bandY), before) <= 4)
        return false;
    // The band's own left edge and the playhead sit at the canvas's left: the line is the first
    // bright pixel right of them.
    for (int x = canvasLeft + 4; x < shot.getWidth(); ++x)
        if (colourDistance(shot.getPixelAt(x, bandY), before) > 120)
            return std::abs(x - dropX) <= 6;
    return false;
}

} // namespace nolk::test
