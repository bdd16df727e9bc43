#pragma once

// The "type" texts of the in-application drags. Writers and readers of a description both use
// these, so a drag and its drop target never disagree on a spelling.
namespace nolk::ui
{

// A pad dragged from the pads grid or the pad editor's waveform onto the song timeline.
inline constexpr const char* padTimelineRenderDragType = "nolkstudio.pad.timeline-render";
// An instrument plug-in dragged from the browser onto a pad.
inline constexpr const char* browserInstrumentPluginDragType = "nolkstudio.browserInstrumentPlugin";
// One audio clip dragged out of the song timeline.
inline constexpr const char* timelineAudioClipDragType = "nolkstudio.timeline.audio-clip";
// A selection of timeline items dragged out of the song timeline as one bounce.
inline constexpr const char* timelineBounceDragType = "nolkstudio.timeline.bounce";

} // namespace nolk::ui
