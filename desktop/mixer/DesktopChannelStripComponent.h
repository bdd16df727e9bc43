/*
 * Turns pointer input on one mixer strip into value changes for its owner. A press is matched
 * against the regions kept from the last paint, the update functions turn the pointer position
 * into a pan, level or dB value, and the apply functions clamp it and drop it when it equals the
 * current one. Only a real change opens a gesture, is stored in the strip and then goes out
 * through its callback, and releasing the mouse closes the gesture. Insert rows take their own
 * route: a dragged row is packed into a juce::var by the source strip and unpacked with the static
 * decoder by the strip it lands on.
 */
#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerMeterStrip.h"
#include "runtime/MixerInsertTarget.h"
#include "ui/menu/DropdownMenuItem.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
}

namespace nolk::desktop
{

// One mixer channel: the INSERTS list, sends A and B, pan, a fader with its dB readout and
// meter, M and S, and the name. It owns no model data: the owner pushes values in through the
// setters and learns of the user's edits through the callbacks, each edit bracketed by a gesture
// so that one drag becomes one undo step. Regions are computed by `paint` and kept for hit
// testing, so a strip is painted before it is used.
class DesktopChannelStripComponent : public juce::Component,
                                     public juce::DragAndDropTarget,
                                     private ui::ThemeListener,
                                     private juce::TextEditor::Listener
{
public:
    // The kind decides which controls respond. For send and master strips hasSends() is false, so
    // presses on the send rows and on the solo button are ignored.
    enum class ChannelKind : int
    {
        pad = 0,
        group = 1,
        audioTrack = 2,
        send = 3,
        master = 4,
    };

    // The controls an edit or an automation menu refers to.
    enum class EditKind : int
    {
        pan = 0,
        volume = 1,
        sendA = 2,
        sendB = 3,
        // Mute and solo are toggles: handleChannelButtonClick flips them within one gesture,
        // showAutomationMenuForControl never picks them, and resetControlToDefault leaves them
        // alone.
        mute = 4,
        solo = 5,
    };
    // "PAN", "VOLUME", "SEND A", "SEND B", "MUTE", "SOLO"; "MIX" for anything else.
    static juce::String editKindText(EditKind kind);

    // One row of the INSERTS list.
    struct InsertRowState
    {
        juce::String name;
        bool bypassed = false;
        // Empty for label rows, which cannot be dragged.
        std::string effectId;

        // Memberwise, so a row counts as different as soon as its name, its bypass flag or its
        // effect id differs, and whole row lists can be compared with ==.
        bool operator==(const InsertRowState&) const = default;
    };

    // An insert dragged out of a strip, as the drop target decodes it.
    struct InsertDragPayload
    {
        runtime::MixerInsertTarget sourceTarget;
        std::string effectId;
        juce::String name;
        // The row in the source strip when the description was made. The decoder does not know how
        // many rows that strip has, so it guarantees only that the value is zero or above.
        int sourceIndex = 0;
    };

    // The control held by the current press. mouseDown chooses it, mouseDrag routes each move by
    // it, and mouseUp sets it back to none. Mute and solo have no entry because they act on
    // release and cannot be dragged.
    enum class DragMode : int
    {
        none = 0,
        pan = 1,
        volume = 2,
        sendA = 3,
        sendB = 4,
    };

    // The parts of the strip that are repainted on their own, counted for tests.
    enum class Area : int
    {
        whole = 0,
        sendControls,
        pan,
        faderAndMeter,
        muteSoloButtons,
        meter,
        // Gives the size of the repaints array, so it has to stay last when an area is added.
        count
    };

    // The reset functions treat a value this close to its default as already there and then report
    // nothing. A pan of 0.00005 is left as it is, while one of 0.001 is reset and reported.
    static constexpr float valueTolerance = 0.0001f;
    static constexpr float minimumVolumeDecibels = channelstrip::minimumDecibels;
    static constexpr float maximumVolumeDecibels = channelstrip::maximumDecibels;
    // Written into each drag description and compared when one is decoded, so a drag that carries
    // another type, or none, is not taken for an insert.
    static constexpr const char* insertPayloadType = "nolk-studio.insert-effect";

    // The strip keeps a reference to the theme, so the theme must outlive it.
    explicit DesktopChannelStripComponent(ui::ThemeSettings& theme);
    ~DesktopChannelStripComponent() override;

    // --- Setters; each repaints only what changed -----------------------------------------
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay) { menuOverlay = overlay; }
    ui::DropdownMenuOverlay* getMenuOverlay() const noexcept { return menuOverlay; }
    void setChannelKind(ChannelKind kind);
    ChannelKind channelKind() const noexcept { return kind; }
    void setChannelName(const juce::String& name);
    const juce::String& channelName() const noexcept { return name; }
    // Also becomes the component ID.
    void setTargetLabel(const juce::String& label);
    const juce::String& targetLabel() const noexcept { return label; }
    // Names the chain this strip's inserts belong to. While it is empty, insertDragDescriptionFor
    // returns a void var for each row, because a drop target could not tell where the insert came
    // from.
    void setInsertTarget(std::optional<runtime::MixerInsertTarget> target);
    const std::optional<runtime::MixerInsertTarget>& insertTarget() const noexcept { return target; }
    // Ignores a list equal to the current one (false then).
    bool setInsertEffects(std::vector<InsertRowState> rows);
    // One undraggable row per label that is not empty or "NONE".
    void setInsertLabels(const std::array<juce::String, 4>& labels);
    const std::vector<InsertRowState>& insertRows() const noexcept { return rows; }
    int insertCount() const noexcept { return static_cast<int>(rows.size()); }
    int activeInsertCount() const noexcept { return activeInserts; }
    void setAddInsertEnabled(bool enabled);
    bool isAddInsertEnabled() const noexcept { return addInsertEnabled; }
    void setSendLevels(float sendA, float sendB);
    float sendALevel() const noexcept { return sendA; }
    float sendBLevel() const noexcept { return sendB; }
    void repaintSendControls();
    void setPan(float pan);
    float pan() const noexcept { return panValue; }
    void setVolumeDecibels(float decibels);
    float volumeDecibels() const noexcept { return volume; }
    void setMeterLevels(float left, float right);
    float meterLeft() const noexcept { return meterLevelLeft; }
    float meterRight() const noexcept { return meterLevelRight; }
    void setMonoMeter(bool mono);
    void setSelected(bool selected);
    bool isSelected() const noexcept { return selected; }
    void setGroupExpanded(bool expanded);
    bool isGroupExpanded() const noexcept { return groupExpanded; }
    void setShowsDivider(bool shows);
    bool showsDivider() const noexcept { return divider; }
    void setMuteSolo(bool muted, bool soloed);
    bool isMuted() const noexcept { return muted; }
    bool isSoloed() const noexcept { return soloed; }

    // Worked out from the current size at each call, so it follows a resize at once, whereas the
    // stored regions follow at the next paint.
    bool isCompact() const noexcept { return channelstrip::isCompact(getWidth(), getHeight()); }
    // Also decides whether the solo button responds, not just the two send rows.
    bool hasSends() const noexcept { return kind != ChannelKind::send && kind != ChannelKind::master; }

    // Regions stored by the last paint.
    struct Regions
    {
        channelstrip::Regions layout;
        juce::Rectangle<int> readout;
        juce::Rectangle<int> faderColumn;
        juce::Rectangle<int> addInsert;
        // Right-clicks and the wheel are tested against this rectangle. Finding the row under a
        // point also needs scrollOffset, since the rows move inside it.
        juce::Rectangle<int> insertList;
        juce::Rectangle<int> mute;
        juce::Rectangle<int> solo;
    };
    const Regions& regions() const noexcept { return stored; }
    // Where a left press starts a volume drag and a double-click resets the volume. The automation
    // menu tests the layout's faderArea instead.
    juce::Rectangle<int> faderDragBounds() const;
    int insertScrollOffset() const noexcept { return scrollOffset; }
    int insertDropIndex() const noexcept { return dropIndex; }
    const DesktopMixerMeterStrip& meter() const noexcept { return meterStrip; }
    bool isVolumeEditActive() const noexcept { return volumeEditActive; }
    bool isNameEditActive() const noexcept { return nameEditActive; }
    juce::TextEditor& volumeTextEditor() noexcept { return volumeEditor; }
    juce::TextEditor& nameTextEditor() noexcept { return nameEditor; }

    // Area::count is not a valid argument, as it would index one past the end of the array.
    int repaintCount(Area area) const noexcept { return repaints[static_cast<std::size_t>(area)]; }
    int totalRepaintCount() const noexcept;

    // --- Operations ------------------------------------------------------------------------
    void resetPanToDefault();
    void resetVolumeToDefault();
    void resetSendToDefault(bool sendA);
    void resetControlToDefault(EditKind kind);
    void beginVolumeTextEdit();
    void finishVolumeTextEdit(bool commit);
    void beginNameTextEdit();
    void finishNameTextEdit(bool commit);
    // Opens the automation menu of the control under a point; false when none opened.
    bool showAutomationMenuForControl(juce::Point<int> point);
    bool showAutomationMenu(EditKind kind, juce::Point<int> point);
    static std::vector<ui::DropdownMenuItem> automationMenuItems(bool hasLane);
    void showInsertContextMenu(int row, juce::Point<int> point);
    static std::vector<ui::DropdownMenuItem> insertContextMenuItems(bool bypassed);
    // Typed dB text: accepted values clamped to -96..+12.
    static bool parseVolumeEditorText(const juce::String& text, float& out);

    // --- The insert drag description ------------------------------------------------------
    juce::var insertDragDescriptionFor(int row) const;
    static void writeMixerInsertTargetToPayload(juce::DynamicObject& object, const runtime::MixerInsertTarget& target);
    static std::optional<InsertDragPayload> insertDragPayloadFromDescription(const juce::var& description);
    static std::optional<runtime::MixerInsertTarget> mixerInsertTargetFromPayload(const juce::DynamicObject& object);
    juce::Image createInsertDragImage(int row) const;

    // --- Component --------------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;
    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    // --- What the user did; every member may be empty -------------------------------------
    std::function<void()> onNameClicked;
    // The value callbacks run after the strip has stored the new value, and they receive it
    // already clamped: pan from -1 to 1, volume in dB, sends from 0 to 1.
    std::function<void(float)> onPanChanged;
    std::function<void(float)> onVolumeChanged;
    std::function<void(float)> onSendAChanged;
    std::function<void(float)> onSendBChanged;
    // Receives the new state, since the flag is flipped before the call.
    std::function<void(bool)> onMuteChanged;
    std::function<void(bool)> onSoloChanged;
    // For pointer edits this comes before the first value callback and onEditGestureEnded after
    // the last one. A press that changes nothing sends neither, so an owner may open an undo step
    // here without ending up with empty ones.
    std::function<void(EditKind)> onEditGestureStarted;
    std::function<void()> onEditGestureEnded;
    std::function<void()> onAddInsertClicked;
    std::function<void(int row)> onInsertClicked;
    std::function<void(int row)> onInsertBypassToggled;
    std::function<void(int row)> onInsertRemoveClicked;
    std::function<void(int row)> onInsertChangeClicked;
    // `insertionIndex` counts positions before the move.
    std::function<void(int fromRow, int insertionIndex)> onInsertMoved;
    std::function<void(const InsertDragPayload&, int insertionIndex)> onInsertDropped;
    // Without it the name cannot be edited.
    std::function<void(const juce::String&)> onNameCommitted;
    std::function<void(EditKind)> onEditAutomation;
    // Asked each time the control menu opens, to decide whether REMOVE AUTOMATION is enabled. When
    // it is empty, the control counts as having no automation.
    std::function<bool(EditKind)> hasAutomation;
    std::function<void(EditKind)> onRemoveAutomation;
    std::function<void(EditKind)> onMapMidi;

private:
    void themeChanged() override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;

    // Painting.
    void updateRegions();
    void drawGroupBackground(juce::Graphics&) const;
    void drawInsertSection(juce::Graphics&, juce::Rectangle<int> section);
    void drawInsertRows(juce::Graphics&, juce::Rectangle<int> list) const;
    void drawInsertDropIndicator(juce::Graphics&, juce::Rectangle<int> area, int rowWidth) const;
    void drawSendRow(juce::Graphics&, juce::Rectangle<int> row, const juce::String& text, float level) const;
    void drawPanSlider(juce::Graphics&) const;
    void drawFaderAndMeter(juce::Graphics&);
    void drawVolumeFader(juce::Graphics&, juce::Rectangle<int> column) const;
    void drawChannelButtons(juce::Graphics&) const;
    void drawChannelButton(juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool lit) const;
    void drawName(juce::Graphics&) const;
    void drawGroupChevron(juce::Graphics&, juce::Rectangle<float> box) const;
    void refreshEditorColours(juce::TextEditor&);

    // Values and gestures.
    void beginGestureIfNeeded(EditKind kind);
    void endGestureIfOpen();
    void applyPan(float value);
    void applyVolume(float value);
    void applySend(bool sendA, float value);
    // The FromPosition functions set the value that lies under the pointer. The FromDrag functions
    // add the distance moved since the press to the value held at the press, so taking hold of the
    // pan or the fader away from its current position does not make it jump.
    void updatePanFromPosition(juce::Point<float> point);
    void updatePanFromDrag(juce::Point<float> point);
    void updateVolumeFromPosition(juce::Point<float> point);
    void updateVolumeFromDrag(juce::Point<float> point, bool fine);
    void updateSendFromPosition(bool sendA, juce::Point<float> point);
    void updateSendFromDrag(bool sendA, juce::Point<float> point);
    bool handleChannelButtonClick(juce::Point<int> point);
    // Needs a live menuOverlay; callers check that first.
    void showMenu(juce::Point<int> point, std::vector<ui::DropdownMenuItem> items, std::function<void(int)> chosen);

    // INSERTS list input.
    bool insertMouseDown(const juce::MouseEvent&);
    // The insert handlers for press, drag and release return true when the list has used the
    // event. The mouse handlers then return at once, so a gesture on the list cannot also move a
    // control.
    bool insertMouseDrag(const juce::MouseEvent&);
    bool insertMouseUp(const juce::MouseEvent&);
    void resetInsertPress();
    void setScrollOffset(int offset);
    void startInsertDrag(const juce::MouseEvent&);
    void updateInsertDropTarget(juce::Point<int> point);
    void clearDropHover();
    bool isOwnChain(const runtime::MixerInsertTarget& source) const;

    void repaintArea(Area area, juce::Rectangle<int> bounds);

    ui::ThemeSettings& theme;
    // Turns null by itself when the overlay is deleted, so the null checks before a menu is opened
    // also cover an overlay that has gone away.
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    juce::String name { "PAD" };
    // Either this or a name that is not blank is needed before showAutomationMenu opens anything.
    juce::String label;
    std::optional<runtime::MixerInsertTarget> target;
    std::vector<InsertRowState> rows;
    int activeInserts = 0;
    bool addInsertEnabled = true;
    ChannelKind kind = ChannelKind::pad;
    float sendA = 0.0f;
    float sendB = 0.0f;
    float panValue = 0.0f;
    float volume = 0.0f;
    float meterLevelLeft = 0.0f;
    float meterLevelRight = 0.0f;
    DesktopMixerMeterStrip meterStrip;
    bool selected = false;
    bool groupExpanded = false;
    bool divider = false;
    bool muted = false;
    bool soloed = false;
    // Empty until the first paint. An empty juce::Rectangle contains no point, so hit tests
    // against these rectangles fail until then.
    Regions stored;
    juce::TextEditor volumeEditor;
    juce::TextEditor nameEditor;

    // Pointer state.
    DragMode dragMode = DragMode::none;
    // The press position and the four values below are taken once per press. Each drag move is
    // computed from them and not from the previous move, so clamping and rounding do not add up,
    // and bringing the pointer back to the press point brings the starting value back.
    juce::Point<float> pressPoint;
    float panAtPress = 0.0f;
    float volumeAtPress = 0.0f;
    // Recorded after the press has moved the send to the pointer, so a drag continues from the new
    // level and not from the old one.
    float sendAAtPress = 0.0f;
    float sendBAtPress = 0.0f;
    // True from the first change of an edit until the gesture is closed. It keeps the many moves
    // of one drag from each starting a gesture.
    bool editGestureOpen = false;
    bool volumeEditActive = false;
    bool nameEditActive = false;

    // INSERTS list state.
    int scrollOffset = 0;
    bool scrollDragActive = false;
    int scrollDragStartY = 0;
    int scrollOffsetAtDragStart = 0;
    // The row and drop indices here start at -1, which no real row can have, so 0 remains usable
    // for the first row.
    int pressedInsertRow = -1;
    int pressedRemoveRow = -1;
    int dragSourceRow = -1;
    int dropIndex = -1;
    juce::Point<int> insertPressPosition;
    bool insertDragThresholdPassed = false;
    bool insertDragStarted = false;
    bool externalDropHover = false;

    // One counter for each Area, indexed by the enum's value, which is why the areas must stay
    // numbered from 0 without gaps.
    std::array<int, static_cast<std::size_t>(Area::count)> repaints {};
    // Lets other code hold a juce::WeakReference to the strip that reads as null once the strip is
    // destroyed.
    JUCE_DECLARE_WEAK_REFERENCEABLE(DesktopChannelStripComponent)
};

} // namespace nolk::desktop
