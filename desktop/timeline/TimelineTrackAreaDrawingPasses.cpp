#include "desktop/timeline/TimelineTrackArea.h"

// The drawing passes, drops, waveform models and meters belong to the timeline drawing code.
// Until it fills them they draw nothing, take no drop and report no change, so the area shows its
// backgrounds, divider, border and playhead.
namespace nolk::desktop
{

void TimelineTrackArea::drawRows(juce::Graphics&, juce::Rectangle<int>, juce::Rectangle<int>) {}
void TimelineTrackArea::drawGrid(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawArrangementPadClips(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawArrangementAudioClips(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawArrangementMidiClips(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawMidiClipDrawPreview(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawLiveRecordingClips(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawSequenceHeader(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawArrangementPatternClips(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawAutomationLanes(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawScrollbars(juce::Graphics&) {}
void TimelineTrackArea::drawCutPreview(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawAudioBendPreview(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::drawSelectBox(juce::Graphics&, juce::Rectangle<int>) {}
void TimelineTrackArea::paintSidebarMeters(juce::Graphics&, juce::Rectangle<int>) {}

bool TimelineTrackArea::processPendingWaveformModelRequests()
{
    return false;
}

bool TimelineTrackArea::refreshTimelineMeters()
{
    return false;
}

bool TimelineTrackArea::isInterestedInDragSource(const SourceDetails&)
{
    return false;
}

void TimelineTrackArea::itemDragMove(const SourceDetails&) {}
void TimelineTrackArea::itemDragExit(const SourceDetails&) {}
void TimelineTrackArea::itemDropped(const SourceDetails&) {}

bool TimelineTrackArea::isInterestedInFileDrag(const juce::StringArray&)
{
    return false;
}

void TimelineTrackArea::fileDragMove(const juce::StringArray&, int, int) {}
void TimelineTrackArea::fileDragExit(const juce::StringArray&) {}
void TimelineTrackArea::filesDropped(const juce::StringArray&, int, int) {}

} // namespace nolk::desktop
