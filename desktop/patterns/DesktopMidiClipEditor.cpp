/*
 * Brings the roll, the velocity lane and the toolbar into line with one clip of the engine's
 * arrangement. refreshFromModel looks the clip up, turns its notes from source ticks into clip
 * ticks and gives them to the roll and the lane. The roll owns the tool, zoom and scroll: toolbar
 * callbacks change the roll first, then the toolbar copies the result back. The clip is found
 * again by id on each refresh, so no pointer to it is kept between calls.
 */
#include "desktop/patterns/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::desktop
{

DesktopMidiClipEditor::DesktopMidiClipEditor(ui::ThemeSettings& theme)
    : toolbar(theme, DesktopPianoRollToolbar::Mode::MidiClip), roll(theme), lane(theme)
{
    addAndMakeVisible(toolbar);
    addAndMakeVisible(roll);
    addAndMakeVisible(lane);
    toolbar.onToolSelected = [this](DesktopPianoRollToolbar::Tool tool) {
        roll.setTool(tool);
        refreshToolbar();
    };
    toolbar.onZoomStep = [this](int direction) {
        roll.stepZoom(direction);
        refreshToolbar();
    };
    // The lane takes its scroll and zoom from the roll. Without this its velocities would no
    // longer stand under their notes after a scroll.
    roll.onViewChanged = [this] {
        alignVelocityLane();
        refreshToolbar();
    };
    refreshToolbar();
}

DesktopMidiClipEditor::~DesktopMidiClipEditor() = default;

const sequencer::MidiClip* DesktopMidiClipEditor::openClip() const
{
    // An id of 0 stands for no open clip. Callers must handle null, but a non-null result also
    // proves that the engine is set.
    if (auditionEngine == nullptr || midiClipId == 0)
        return nullptr;
    return auditionEngine->sequencerArrangement().findMidiClip(midiClipId);
}

void DesktopMidiClipEditor::refreshFromModel()
{
    refreshToolbar();
    const auto* clip = openClip();
    if (clip == nullptr)
    {
        // Empties everything, so that no notes or playhead of a clip shown earlier stay behind.
        roll.setNotes({});
        lane.setNotes({});
        roll.setPlayheadTickExact(std::nullopt);
        return;
    }
    const auto length = std::max<std::int64_t>(1, clip->timelineLengthTicks);
    roll.setNoteRange(0, 127);
    const auto barTicks = sequencer::ticksPerBar(auditionEngine->getSequencerSignatureNumerator(),
                                                 auditionEngine->getSequencerSignatureDenominator());
    const auto snap = sequencer::songTimelineGridTicks(songTimelineGrid, barTicks);
    roll.setTimebase(length, snap, barTicks);

    const auto sourceStart = clip->sourceStartTick;
    std::vector<ui::sequencer::PianoRollComponent::Note> notes;
    std::vector<ui::sequencer::PianoRollVelocityEditor::Note> laneNotes;
    for (const auto& event : clip->notes)
    {
        // A note is kept if it overlaps the window of `length` ticks from sourceStart, and is cut
        // to it. With sourceStart 960 and length 1920, a note at 900 of 120 ticks ends at 1020 and
        // shows from 0 for 60 ticks. A note at 2800 of 240 ticks shows from 1840 for 80.
        const auto end = event.startTick + event.lengthTicks;
        if (!(sourceStart < end && event.startTick < sourceStart + length))
            continue;
        const auto start = std::max<std::int64_t>(0, event.startTick - sourceStart);
        const auto shownLength = std::max<std::int64_t>(1, std::min(end - sourceStart, length) - start);
        notes.push_back({ event.noteId, start, shownLength, event.key, event.velocity });
        laneNotes.push_back({ event.noteId, start, event.velocity });
    }
    roll.setNotes(std::move(notes));
    lane.setNotes(std::move(laneNotes));
    // Comes after setTimebase, because it reads the length, snap and bar length back from the
    // roll.
    alignVelocityLane();
    refreshPlayhead();
}

void DesktopMidiClipEditor::alignVelocityLane()
{
    // The lane must get a finite scale above zero, so anything else becomes one pixel per tick.
    auto pixels = roll.pixelsPerTick();
    if (!std::isfinite(pixels) || pixels <= 0.0)
        pixels = 1.0;
    lane.setView(std::max<std::int64_t>(1, roll.getLengthTicks()), roll.getSnapTicks(),
                 std::max<std::int64_t>(1, roll.getTicksPerBar()), roll.getScrollTick(), pixels,
                 ui::sequencer::PianoRollComponent::keyColumnWidth, ui::sequencer::PianoRollComponent::scrollBarSize);
}

void DesktopMidiClipEditor::refreshToolbar()
{
    if (toolbar.selectedTool != roll.getTool())
        toolbar.selectedTool = roll.getTool();
    toolbar.refreshButtons();
    // This runs on each refresh, so the texts are compared first and an unchanged one causes no
    // repaint.
    if (const auto zoomText = roll.getZoomText(); toolbar.zoomValueText != zoomText)
    {
        toolbar.zoomValueText = zoomText;
        toolbar.repaint();
    }
    if (const juce::String gridText = sequencer::songTimelineGridName(songTimelineGrid);
        toolbar.gridValueText != gridText)
    {
        toolbar.gridValueText = gridText;
        toolbar.repaint();
    }
}

std::optional<double> DesktopMidiClipEditor::clipPlayheadTick(double songTick, const sequencer::MidiClip& clip)
{
    if (!std::isfinite(songTick) || songTick < 0.0)
        return std::nullopt;
    // For a clip at 3840 of 1920 ticks, song tick 4800 gives 960 and 5760 gives 1920, which still
    // shows. Anything later gives nothing.
    const double local = songTick - static_cast<double>(clip.timelineStartTick);
    if (local < 0.0 || local > static_cast<double>(clip.timelineLengthTicks))
        return std::nullopt;
    return local;
}

void DesktopMidiClipEditor::refreshPlayhead()
{
    // The song playhead as the audio thread last computed it: no loop folding, no
    // extrapolation, shown at both ends of the clip.
    if (const auto* clip = openClip())
    {
        if (const auto local = clipPlayheadTick(auditionEngine->getSequencerPlayheadTickExactForAudio(), *clip))
        {
            roll.setPlayheadTickExact(*local);
            return;
        }
    }
    // Reached without a clip or with the playhead outside it. The old line has to be taken away,
    // or it would stay at its last place.
    roll.setPlayheadTickExact(std::nullopt);
}

} // namespace nolk::desktop
