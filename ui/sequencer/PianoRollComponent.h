/*
 * Declares the widget's types, its callbacks, its view state and its gesture state. A press in the
 * grid goes to the press function of the current tool, which stores what the drag needs in the
 * gesture fields and sets dragMode. Later drag events are dispatched on dragMode rather than on
 * the tool, and the release reports the result and returns dragMode to none. Notes are held in
 * ticks and note numbers, and the geometry methods turn these into pixels and back.
 */
#pragma once

// A self-contained note editor: a key column, a bar header, the note grid, two scroll bars and a
// playhead overlay. It knows nothing of patterns, clips, the session or undo: its owner gives it
// a time range and the notes, and receives every edit through the callbacks. During a drag the
// widget edits its own copy of the notes so the result shows at once, and reports the finished
// edit on release.
#include "ui/sequencer/PianoRollPlayheadOverlay.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::ui::sequencer
{

// The selection and the dragged note are remembered by id, not by pointer, because the note list
// can be replaced while a gesture is running.
class PianoRollComponent final : public juce::Component, private ThemeListener
{
public:
    struct Note
    {
        // Zero stands for no note: it is the answer by which onAddNote refuses a new one.
        std::uint64_t id = 0;
        std::int64_t startTick = 0;
        std::int64_t lengthTicks = 0;
        int note = 60;
        int velocity = 100;

        bool operator==(const Note&) const = default;
    };

    enum class Tool : int
    {
        DRAW = 0,
        ERASE = 1,
        SELECT = 2,
        MOVE = 3,
        LENGTH = 4,
    };

    // What the held mouse button is doing. It is chosen once at the press and stays until the
    // release, so changing the tool in between does not change a running drag.
    enum class DragMode
    {
        none,
        horizontalScroll,
        verticalScroll,
        singleMove,
        groupMove,
        drawLength,
        erase,
        select,
        lengthStart,
        lengthEnd,
    };

    // The fixed margins around the grid, in pixels. In a component of 400 by 300 the gestures
    // accept grid presses for x from 44 to 373 and y from 20 to 273.
    static constexpr int keyColumnWidth = 44;
    static constexpr int headerHeight = 20;
    static constexpr int scrollBarSize = 26;
    static constexpr int rowHeight = 18;
    // Capacity of the fixed selection array below.
    static constexpr int maxSelection = 256;
    static constexpr double maxZoom = 4.0;

    explicit PianoRollComponent(ThemeSettings& theme);
    ~PianoRollComponent() override;

    // Must return the id of the new note, or 0 if none was added. A drag that sets the length
    // follows only after a nonzero id.
    std::function<std::uint64_t(std::int64_t startTick, int note)> onAddNote;
    // Fires at once, on the press and for notes met during the drag, not on release.
    std::function<void(std::uint64_t id)> onEraseNote;
    // Fires on release with the final position, not a difference, and also when the note ended
    // where it began.
    std::function<void(std::uint64_t id, std::int64_t startTick, int note)> onMoveNote;
    std::function<void(std::uint64_t id, std::int64_t lengthTicks)> onSetNoteLength;
    // Used when the start edge is dragged: the end stays fixed, so start and length change
    // together.
    std::function<void(std::uint64_t id, std::int64_t startTick, std::int64_t lengthTicks)> onSetNoteStartAndLength;
    // The deltas are the totals since the press and apply equally to every listed id. The array
    // belongs to the caller and must be copied if it is needed after the call.
    std::function<void(const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaNotes)> onMoveNotes;
    // Opens a bracket around the edits of one gesture, which onEditEnd closes. The bracket can be
    // empty, for example when an erase gesture meets no note.
    std::function<void()> onEditBegin;
    std::function<void()> onEditEnd;
    std::function<void()> onViewChanged;

    // --- Setters ---------------------------------------------------------------------------------
    void setTool(Tool newTool);
    Tool getTool() const noexcept { return tool; }
    void setTimebase(std::int64_t newLengthTicks, std::int64_t newSnapTicks, std::int64_t newTicksPerBar);
    void setNoteRange(int low, int high);
    void centreVerticalScroll();
    void setNotes(std::vector<Note> incoming);
    void setPlayheadTickExact(std::optional<double> tick);
    void setPlayheadTicks(std::int64_t tick);

    // --- Zoom and scroll ------------------------------------------------------------------------
    void cycleZoom();
    void stepZoom(int delta);
    void setZoomFactor(int factor);
    juce::String getZoomText() const;
    // Wheel and pinch: the tick under anchorX stays in place.
    void zoomBy(double factor, int anchorX);
    void scrollByPixels(double dx, double dy);

    // --- View values ----------------------------------------------------------------------------
    double getZoom() const noexcept { return zoom; }
    std::int64_t getLengthTicks() const noexcept { return lengthTicks; }
    std::int64_t getSnapTicks() const noexcept { return snapTicks; }
    std::int64_t getTicksPerBar() const noexcept { return ticksPerBar; }
    std::int64_t getScrollTick() const noexcept { return scrollTick; }
    int getScrollRow() const noexcept { return scrollRow; }
    int getLowestNote() const noexcept { return lowestNote; }
    int getHighestNote() const noexcept { return highestNote; }
    double pixelsPerTick() const;
    double fitZoom() const;
    std::int64_t visibleTicks() const;
    int visibleRows() const;
    // During a preview drag this list already holds the unfinished positions and lengths.
    const std::vector<Note>& getNotes() const noexcept { return notes; }
    // Counts how often the shown list was replaced, so owners and tests see a refresh that
    // changed nothing.
    int getNotesVersion() const noexcept { return notesVersion; }
    bool isPlayheadShown() const noexcept { return playheadShown; }
    double getPlayheadTick() const noexcept { return playheadTick; }
    DragMode getDragMode() const noexcept { return dragMode; }
    bool hasActivePreviewDrag() const noexcept;
    PianoRollPlayheadOverlay& playheadOverlay() noexcept { return overlay; }

    // --- Geometry -------------------------------------------------------------------------------
    juce::Rectangle<int> keyColumnBounds() const;
    juce::Rectangle<int> headerBounds() const;
    juce::Rectangle<int> gridBounds() const;
    juce::Rectangle<int> horizontalScrollBarBounds() const;
    juce::Rectangle<int> verticalScrollBarBounds() const;
    juce::Rectangle<int> horizontalThumbBounds() const;
    juce::Rectangle<int> verticalThumbBounds() const;
    double xForTick(double tick) const;
    std::int64_t tickAtX(double x) const;
    int rowTop(int note) const;
    int noteAtY(int y) const;
    juce::Rectangle<int> noteRectangle(const Note& note) const;
    std::int64_t snapTick(std::int64_t tick) const;
    // Gives a usable step when snapping is off. With snapTicks 0 the step is 24, so drawing near
    // the end and dragging a start edge still leave room for 24 ticks.
    std::int64_t effectiveSnap() const noexcept { return snapTicks > 0 ? snapTicks : 24; }

    // --- Selection ------------------------------------------------------------------------------
    bool isSelected(std::uint64_t id) const;
    void addToSelection(std::uint64_t id);
    void clearSelection();
    int getSelectionCount() const noexcept { return selectionCount; }
    std::vector<std::uint64_t> getSelection() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    // X11 sends no magnify events; Ctrl + wheel and the ZOOM button zoom there.
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // Repaints the notes that differ from `earlier`, where they were and where they are.
    void repaintNotesChangedFrom(const std::vector<Note>& earlier);
    void themeChanged() override;

    void clampScroll();
    void syncPlayheadOverlay();
    void notifyViewChanged();
    void applyZoom(double newZoom);
    std::vector<Note> normalised(std::vector<Note> list) const;
    Note* findNote(std::uint64_t id);
    const Note* noteAt(juce::Point<int> point) const;
    std::int64_t endDragLength(std::int64_t start, int x) const;
    int moveRowAtY(int y) const;

    void pressDraw(juce::Point<int> point);
    void pressErase(juce::Point<int> point);
    void pressSelect(juce::Point<int> point);
    void pressMove(juce::Point<int> point);
    void pressLength(juce::Point<int> point);
    void dragDrawLength(juce::Point<int> point);
    void dragSingleMove(juce::Point<int> point);
    void dragGroupMove(juce::Point<int> point);
    void dragLengthStart(juce::Point<int> point);
    void dragLengthEnd(juce::Point<int> point);
    void release();

    void paintRows(juce::Graphics& g, juce::Rectangle<int> grid) const;
    void paintVerticalLines(juce::Graphics& g, juce::Rectangle<int> grid) const;
    void paintNotes(juce::Graphics& g, juce::Rectangle<int> grid) const;
    void paintLengthHandles(juce::Graphics& g, juce::Rectangle<int> grid) const;
    void paintKeyColumn(juce::Graphics& g) const;
    void paintHeader(juce::Graphics& g) const;
    void paintScrollBars(juce::Graphics& g) const;

    ThemeSettings& theme;
    Tool tool = Tool::DRAW;
    double zoom = 1.0;
    // The defaults fit together: 768 ticks are two bars of 384, and a snap of 24 divides a bar
    // into 16 steps.
    std::int64_t lengthTicks = 768;
    std::int64_t snapTicks = 24;
    std::int64_t ticksPerBar = 384;
    int lowestNote = 0;
    // Inclusive, so the row count is highestNote - lowestNote + 1, which is 128 for 0 to 127.
    int highestNote = 127;
    std::int64_t scrollTick = 0;
    int scrollRow = 0;
    double tickRemainder = 0.0;
    double rowRemainder = 0.0;
    bool initialCentringDone = false;
    double playheadTick = 0.0;
    bool playheadShown = false;
    std::vector<Note> notes;
    int notesVersion = 0;
    // Only the first selectionCount entries are valid; whatever lies after them is ignored.
    std::array<std::uint64_t, maxSelection> selection {};
    int selectionCount = 0;

    // Gesture state.
    DragMode dragMode = DragMode::none;
    juce::Point<int> downPosition;
    std::int64_t scrollTickAtDown = 0;
    int scrollRowAtDown = 0;
    // Looked up again on each drag event, since a pointer would not survive a refresh of the list.
    std::uint64_t draggedNoteId = 0;
    // Ticks from the note's start to the pressed point, so the note does not jump to the pointer
    // when a move begins.
    std::int64_t grabOffset = 0;
    std::int64_t drawStart = 0;
    std::int64_t fixedEnd = 0;
    // Position of the grabbed note at the press. The note itself moves with its group, so the
    // total delta has to be measured from this copy.
    std::int64_t anchorStart = 0;
    int anchorNote = 0;
    // The part of the total delta already added to the notes in the list; on release it is the
    // delta reported.
    std::int64_t appliedDeltaTicks = 0;
    int appliedDeltaNotes = 0;
    // Extent of the selected notes at the press. It stays unchanged during the drag because the
    // limits apply to the total delta.
    std::int64_t boundsSmallestStart = 0;
    std::int64_t boundsLargestEnd = 0;
    int boundsLowestNote = 0;
    int boundsHighestNote = 0;

    PianoRollPlayheadOverlay overlay;

    JUCE_DECLARE_NON_COPYABLE(PianoRollComponent)
};

} // namespace nolk::ui::sequencer
