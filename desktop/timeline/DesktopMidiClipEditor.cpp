/*
 * Keeps a piano roll, a velocity lane and a toolbar in step with one MIDI clip that the engine's
 * arrangement owns. Widget callbacks call the edit methods, and refreshFromModel then rebuilds the
 * widgets' notes from the clip, translating source ticks to clip-local ones. The clip is looked up
 * by id each time, so an absent engine or clip simply empties the view. The roll owns tool, zoom
 * and scroll, which the toolbar and the lane copy from it, while the grid is held here. A timer
 * moves the playhead while the editor is showing.
 */
#include "desktop/timeline/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/TimeSignature.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::desktop
{

DesktopMidiClipEditor::DesktopMidiClipEditor(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse),
      session(sessionToUse),
      toolbar(themeToUse, DesktopPianoRollToolbar::Mode::MidiClip),
      roll(themeToUse),
      velocityEditor(themeToUse),
      velocityToggle(themeToUse)
{
    setWantsKeyboardFocus(true);
    theme.addListener(*this);
    addAndMakeVisible(toolbar);
    addAndMakeVisible(roll);
    // Added without being made visible, which agrees with velocityLaneVisible starting as false.
    addChildComponent(velocityEditor);
    addAndMakeVisible(velocityToggle);
    wireToolbar();
    wireRoll();
    wireLane();
    velocityToggle.onClick = [this] { toggleVelocityLane(); };
    refreshToolbar();
    velocityToggle.laneShown = false;
}

DesktopMidiClipEditor::~DesktopMidiClipEditor()
{
    stopTimer();
    // The theme is only referenced and may outlive this editor, so it must not keep a listener
    // that is gone.
    theme.removeListener(*this);
}

void DesktopMidiClipEditor::wireToolbar()
{
    toolbar.onToolSelected = [this](DesktopPianoRollToolbar::Tool tool) {
        // The roll must get the tool first, because refreshToolbar copies the roll's tool back
        // into the toolbar.
        roll.setTool(tool);
        refreshToolbar();
    };
    toolbar.onBack = [this] {
        if (onCloseRequested)
            onCloseRequested();
    };
    toolbar.onZoomStep = [this](int delta) {
        roll.stepZoom(delta);
        refreshToolbar();
    };
    toolbar.onGridStep = [this](int delta) { stepGrid(delta); };
    toolbar.canStepGrid = [this](int delta) { return canStepGrid(delta); };
}

// The widgets refresh from the model after every edit callback, also a refused one, so they
// always show the engine's state rather than their own preview.
void DesktopMidiClipEditor::wireRoll()
{
    roll.onAddNote = [this](std::int64_t tick, int key) {
        // The id is held across the refresh, so the roll already contains the new note when it
        // receives the id. A refused note returns 0.
        const auto id = addNote(tick, key);
        refreshFromModel();
        return id;
    };
    roll.onEraseNote = [this](std::uint64_t id) {
        removeNote(id);
        refreshFromModel();
    };
    roll.onMoveNote = [this](std::uint64_t id, std::int64_t tick, int key) {
        moveNote(id, tick, key);
        refreshFromModel();
    };
    roll.onSetNoteLength = [this](std::uint64_t id, std::int64_t length) {
        resizeNote(id, length);
        refreshFromModel();
    };
    roll.onSetNoteStartAndLength = [this](std::uint64_t id, std::int64_t start, std::int64_t length) {
        setNoteRange(id, start, length);
        refreshFromModel();
    };
    roll.onMoveNotes = [this](const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaKey) {
        moveSelectedNotesBy(ids, count, deltaTicks, deltaKey);
        refreshFromModel();
    };
    // The mouse gesture is the unit of undo: each edit callback of a drag changes the clip, and
    // this begin and end pair lets the owner join them into one step.
    roll.onEditBegin = [this] {
        if (onBeginUndoGesture)
            onBeginUndoGesture(notesStepName);
    };
    roll.onEditEnd = [this] {
        if (onEndUndoGesture)
            onEndUndoGesture();
    };
    // Scrolling or zooming changes no notes, so only the lane's view and the toolbar texts are
    // updated, not the whole model.
    roll.onViewChanged = [this] {
        alignVelocityLane();
        refreshToolbar();
    };
}

void DesktopMidiClipEditor::wireLane()
{
    velocityEditor.onSetVelocities = [this](const std::uint64_t* ids, int count, int velocity) {
        setNoteVelocities(ids, count, velocity);
        refreshFromModel();
    };
    velocityEditor.onEditBegin = [this] {
        if (onBeginUndoGesture)
            onBeginUndoGesture(velocityStepName);
    };
    velocityEditor.onEditEnd = [this] {
        if (onEndUndoGesture)
            onEndUndoGesture();
    };
}

// Null detaches the editor: the refresh then empties the widgets and the timer stops.
void DesktopMidiClipEditor::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    refreshFromModel();
    applyTimerRule();
}

void DesktopMidiClipEditor::open(std::uint64_t id)
{
    // The id is set before the component is shown, because setVisible can call visibilityChanged,
    // whose timer rule reads it.
    midiClipId = id;
    setVisible(true);
    toFront(false);
    grabKeyboardFocus();
    refreshFromModel();
    // Needed although visibilityChanged applies the rule too: an editor that was already visible
    // gets no such call when another clip is opened.
    applyTimerRule();
}

void DesktopMidiClipEditor::applyTimerRule()
{
    if (auditionEngine != nullptr && midiClipId != 0 && isVisible() && isShowing())
    {
        // A running timer is left alone, since starting it again would restart its interval.
        if (!isTimerRunning())
            startTimerHz(playheadTimerHz);
    }
    else
    {
        stopTimer();
    }
}

void DesktopMidiClipEditor::visibilityChanged()
{
    applyTimerRule();
}

// The pointer is meant for immediate use and is not stored. A non-null result also proves that
// auditionEngine is set, which several callers rely on.
const sequencer::MidiClip* DesktopMidiClipEditor::openClip() const
{
    if (auditionEngine == nullptr || midiClipId == 0)
        return nullptr;
    return auditionEngine->sequencerArrangement().findMidiClip(midiClipId);
}

std::int64_t DesktopMidiClipEditor::ticksPerBar() const
{
    if (auditionEngine == nullptr)
        return 384;
    return sequencer::ticksPerBar(auditionEngine->getSequencerSignatureNumerator(),
                                  auditionEngine->getSequencerSignatureDenominator());
}

// Rebuilds everything shown from the clip. Without a clip the notes and the playhead are cleared,
// while the roll keeps its last timebase.
void DesktopMidiClipEditor::refreshFromModel()
{
    refreshToolbar();
    const auto* clip = openClip();
    if (clip == nullptr)
    {
        roll.setNotes({});
        velocityEditor.setNotes({});
        roll.setPlayheadTickExact(std::nullopt);
        return;
    }
    const auto length = std::max<std::int64_t>(1, clip->timelineLengthTicks);
    roll.setNoteRange(0, 127);
    const auto barTicks = ticksPerBar();
    roll.setTimebase(length, sequencer::songTimelineGridTicks(grid, barTicks), barTicks);

    const auto sourceStart = clip->sourceStartTick;
    std::vector<ui::sequencer::PianoRollComponent::Note> notes;
    std::vector<ui::sequencer::PianoRollVelocityEditor::Note> laneNotes;
    for (const auto& event : clip->notes)
    {
        // The end is exclusive. With a window from 100 of length 384, a note ending at 100 is left
        // out, and so is one starting at 484.
        const auto end = event.startTick + event.lengthTicks;
        if (!(sourceStart < end && event.startTick < sourceStart + length))
            continue;
        // Cuts the note to the window. With the window at 100, a note at 80 of length 40 ends at
        // 120, so it shows at local tick 0 with length 20. The stored note is not changed.
        const auto start = std::max<std::int64_t>(0, event.startTick - sourceStart);
        const auto shownLength = std::max<std::int64_t>(1, std::min(end - sourceStart, length) - start);
        // Notes keep the arrangement's ids, so that edits from either widget reach the right
        // event.
        notes.push_back({ event.noteId, start, shownLength, event.key, event.velocity });
        laneNotes.push_back({ event.noteId, start, event.velocity });
    }
    roll.setNotes(std::move(notes));
    velocityEditor.setNotes(std::move(laneNotes));
    // Has to follow setTimebase, since the lane takes its length, snap and bar from the roll.
    alignVelocityLane();
    refreshPlayhead();
}

void DesktopMidiClipEditor::alignVelocityLane()
{
    // A scale that is not finite or not positive would be useless for placing the lane's notes, so
    // one pixel per tick stands in.
    auto pixels = roll.pixelsPerTick();
    if (!std::isfinite(pixels) || pixels <= 0.0)
        pixels = 1.0;
    velocityEditor.setView(std::max<std::int64_t>(1, roll.getLengthTicks()), roll.getSnapTicks(),
                           std::max<std::int64_t>(1, roll.getTicksPerBar()), roll.getScrollTick(), pixels,
                           ui::sequencer::PianoRollComponent::keyColumnWidth,
                           ui::sequencer::PianoRollComponent::scrollBarSize);
}

void DesktopMidiClipEditor::refreshToolbar()
{
    if (toolbar.selectedTool != roll.getTool())
        toolbar.selectedTool = roll.getTool();
    toolbar.refreshButtons();
    // The texts are compared first so that the frequent calls from edits and scrolling repaint the
    // toolbar only on a change.
    if (const auto zoomText = roll.getZoomText(); toolbar.zoomValueText != zoomText)
    {
        toolbar.zoomValueText = zoomText;
        toolbar.repaint();
    }
    if (const juce::String gridText = sequencer::songTimelineGridName(grid); toolbar.gridValueText != gridText)
    {
        toolbar.gridValueText = gridText;
        toolbar.repaint();
    }
}

std::optional<double> DesktopMidiClipEditor::clipPlayheadTick(double songTick, const sequencer::MidiClip& clip)
{
    if (!std::isfinite(songTick) || songTick < 0.0)
        return std::nullopt;
    // For a clip at 384 of length 768, song tick 384 gives 0 and 1152 gives 768, while 1153 gives
    // nothing.
    const double local = songTick - static_cast<double>(clip.timelineStartTick);
    if (local < 0.0 || local > static_cast<double>(clip.timelineLengthTicks))
        return std::nullopt;
    return local;
}

void DesktopMidiClipEditor::refreshPlayhead()
{
    // The song playhead where the audio thread last left it (within the loop while it is in
    // effect), without extrapolation, shown at both ends of the clip.
    if (const auto* clip = openClip())
    {
        if (const auto local = clipPlayheadTick(auditionEngine->getSequencerPlayheadTickExactForAudio(), *clip))
        {
            roll.setPlayheadTickExact(*local);
            return;
        }
    }
    roll.setPlayheadTickExact(std::nullopt);
}

bool DesktopMidiClipEditor::keyPressed(const juce::KeyPress& key)
{
    // The comparison includes modifiers, so only a plain Escape closes. Other keys return false
    // and stay available to the parent components.
    if (key != juce::KeyPress(juce::KeyPress::escapeKey))
        return false;
    if (onCloseRequested)
        onCloseRequested();
    return true;
}

void DesktopMidiClipEditor::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::timelineBackground));
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBorder));
    g.drawRect(getLocalBounds(), 1);
}

// Hands out the height from a running remainder, each part limited to what is left, so a small
// window shrinks parts to zero and never below. At height 400 with the lane shown, the toolbar
// takes 42 from 8, the roll 194 from 58 and the lane 132 from 260.
void DesktopMidiClipEditor::resized()
{
    const auto local = getLocalBounds();
    const int innerWidth = std::max(0, local.getWidth() - 2 * inset);
    const int innerHeight = std::max(0, local.getHeight() - 2 * inset);
    const int left = local.getX() + inset;
    int top = local.getY() + inset;
    int remaining = innerHeight;

    const int toolbarShown = std::min(toolbarHeight, remaining);
    toolbar.setBounds(left, top, innerWidth, toolbarShown);
    remaining -= toolbarShown;
    const int toolbarGap = std::min(gap, remaining);
    remaining -= toolbarGap;
    top += toolbarShown + toolbarGap;

    if (velocityLaneVisible)
    {
        const int laneShown = std::min(laneHeight, remaining);
        remaining -= laneShown;
        // The lane is placed from the bottom: remaining has already lost the lane's height, so top
        // plus remaining is its upper edge.
        velocityEditor.setBounds(left, top + remaining, innerWidth, laneShown);
        velocityEditor.setVisible(true);
        remaining -= std::min(gap, remaining);
    }
    else
    {
        velocityEditor.setVisible(false);
        velocityEditor.setBounds({});
    }
    roll.setBounds(left, top, innerWidth, remaining);

    // The toggle sits where the roll's two scroll bars meet.
    const int cornerWidth = std::min(roll.getWidth(), ui::sequencer::PianoRollComponent::scrollBarSize);
    const int cornerHeight = std::min(roll.getHeight(), ui::sequencer::PianoRollComponent::scrollBarSize);
    // Limited by the roll's own size as well, so the toggle vanishes together with a roll that has
    // no room.
    const int side = std::min({ 22, ui::sequencer::PianoRollComponent::scrollBarSize, roll.getWidth(), roll.getHeight() });
    velocityToggle.setBounds(roll.getRight() - cornerWidth + cornerWidth / 2 - side / 2,
                             roll.getBottom() - cornerHeight + cornerHeight / 2 - side / 2, side, side);
    // The toggle overlaps its sibling, the roll, and must lie above it to be seen and clicked;
    // false leaves the keyboard focus alone.
    velocityToggle.toFront(false);
    alignVelocityLane();
}

void DesktopMidiClipEditor::toggleVelocityLane()
{
    velocityLaneVisible = !velocityLaneVisible;
    if (velocityToggle.laneShown != velocityLaneVisible)
    {
        velocityToggle.laneShown = velocityLaneVisible;
        velocityToggle.repaint();
    }
    // Called directly because the editor's own bounds stay the same, so JUCE would not lay it out
    // again.
    resized();
    repaint();
}

} // namespace nolk::desktop
