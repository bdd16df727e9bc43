/*
 * Turns arrow clicks, vertical drags, wheel moves and typed text into callbacks for an owner that
 * supplies the value text. stepBy and mouseDrag first ask canStep, then open an edit gesture, then
 * call onStep; the shown value changes only when the owner answers through setValueText. Arrow,
 * wheel and typed edits leave the gesture open until gestureTimer runs out, while a drag closes it
 * in mouseUp. The editor is a hidden child laid over the value, shown between beginTextEdit and
 * finishTextEdit. The automation menu needs an overlay and a component ID, which is built from the
 * prefix and the label.
 */
#include "ui/controls/ValueStepperComponent.h"

#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
// Taken from the bottom of the component while the label is visible.
constexpr int labelRowHeight = 16;
// Limit for both arrows and the value together; a wider component centres them and leaves the
// sides empty.
constexpr int maximumStripWidth = 102;
constexpr int arrowWidth = 24;
constexpr int minimumArrowWidth = 12;
constexpr int minimumValueWidth = 36;
constexpr float dragStepPixels = 5.0f;
// Given both to the font fitting and to the drawing, so the width measured is the width drawn.
constexpr float textTracking = 1.0f;

// Shared by the painted value and the inline editor, so the text keeps its typeface when editing
// begins.
juce::Font valueFont()
{
    return desktop::monoFont(13.5f, juce::Font::bold);
}

// Row ids given to the menu and matched again in the callback of showAutomationMenu.
enum AutomationMenuItem
{
    editAutomationItem = 1,
    removeAutomationItem = 2,
    mapMidiItem = 3,
    resetItem = 4,
};

DropdownMenuItem automationMenuRow(int id, const char* text, bool enabled)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    item.ticked = false;
    item.opensSubmenu = false;
    item.spacedText = false;
    item.swatch = false;
    item.swatchColour = juce::Colours::transparentBlack;
    return item;
}
} // namespace

// The timer calls finishEditGestureNow, so a pause after the last step is what ends a gesture made
// by arrows, wheel or typing.
ValueStepperComponent::ValueStepperComponent(ThemeSettings& themeToUse, UiTimerFactory timers)
    : theme(themeToUse),
      downButton(std::make_unique<ArrowButton>(themeToUse, false)),
      upButton(std::make_unique<ArrowButton>(themeToUse, true)),
      gestureTimer(timers([this] { finishEditGestureNow(); }))
{
    theme.addListener(*this);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    addAndMakeVisible(*downButton);
    addAndMakeVisible(*upButton);

    editor.addListener(this);
    editor.setMultiLine(false);
    editor.setReturnKeyStartsNewLine(false);
    editor.setScrollbarsShown(false);
    editor.setSelectAllWhenFocused(true);
    editor.setJustification(juce::Justification::centred);
    editor.setFont(valueFont());
    // Added without being made visible: until beginTextEdit shows it, paint draws the value
    // itself.
    addChildComponent(editor);
    refreshEditorColours();

    downButton->onClick = [this] { stepBy(-1); };
    upButton->onClick = [this] { stepBy(1); };
    downButton->onContextMenu = [this](juce::Point<int> point) { showAutomationMenu(point); };
    upButton->onContextMenu = [this](juce::Point<int> point) { showAutomationMenu(point); };
}

ValueStepperComponent::~ValueStepperComponent()
{
    // The timer's callback captures this, so it must not fire once destruction has begun.
    gestureTimer->stop();
    editor.removeListener(this);
    theme.removeListener(*this);
}

void ValueStepperComponent::setLabel(const juce::String& text)
{
    if (text == label)
        return;
    label = text;
    // The component ID contains the label and has to follow it.
    refreshAutomationParameterId();
    repaint();
}

void ValueStepperComponent::setLabelVisible(bool visible)
{
    if (visible == labelVisible)
        return;
    labelVisible = visible;
    // The size of the component is unchanged, so JUCE would not call this itself, yet the arrows
    // and the value gain or lose the label's row.
    resized();
    repaint();
}

void ValueStepperComponent::setValueText(const juce::String& text)
{
    if (text == valueText)
        return;
    valueText = text;
    // What the user is typing stays as it is.
    if (!editing)
        editor.setText(valueText, juce::dontSendNotification);
    repaint();
}

// The flag guards drags and the wheel through canStep; disabling the button greys the arrow and
// blocks its clicks.
void ValueStepperComponent::setCanStepDown(bool allowed)
{
    canStepDown = allowed;
    downButton->setEnabled(allowed);
}

void ValueStepperComponent::setCanStepUp(bool allowed)
{
    canStepUp = allowed;
    upButton->setEnabled(allowed);
}

void ValueStepperComponent::setTextEditable(bool editable)
{
    if (editable == textEditable)
        return;
    textEditable = editable;
    // An edit in progress is cancelled, not submitted, when typing is switched off.
    if (!textEditable && editing)
        finishTextEdit(false);
}

void ValueStepperComponent::setEditAllowedCharacters(const juce::String& characters)
{
    allowedCharacters = characters;
    // The 0 means no limit on the length of the text.
    editor.setInputRestrictions(0, allowedCharacters);
}

void ValueStepperComponent::setAutomationParameterIdPrefix(const juce::String& prefix)
{
    if (prefix == automationParameterIdPrefix)
        return;
    automationParameterIdPrefix = prefix;
    refreshAutomationParameterId();
}

void ValueStepperComponent::setAutomationMenuOverlay(DropdownMenuOverlay* overlay)
{
    automationMenuOverlay = overlay;
}

bool ValueStepperComponent::canStep(int delta) const
{
    if (delta > 0)
        return canStepUp;
    if (delta < 0)
        return canStepDown;
    // A delta of 0 is refused, so stepBy(0) opens no gesture.
    return false;
}

// Used by the arrows and the wheel. A step at a limit returns before the gesture opens, so the
// owner gets no empty start and end pair.
void ValueStepperComponent::stepBy(int delta)
{
    if (!canStep(delta))
        return;
    beginEditGestureIfNeeded();
    if (onStep)
        onStep(delta);
    // A drag keeps its gesture open until the mouse is released.
    if (!dragging)
        scheduleEditGestureFinish();
}

void ValueStepperComponent::beginEditGestureIfNeeded()
{
    if (gestureOpen)
        return;
    // Set before the callback, so a step requested from inside onEditGestureStart does not
    // announce a second start.
    gestureOpen = true;
    gestureTimer->stop();
    if (onEditGestureStart)
        onEditGestureStart();
}

void ValueStepperComponent::scheduleEditGestureFinish()
{
    // Called again after each step to put the end off: with steps at 0, 200 and 400 ms the gesture
    // ends at about 750 ms, as one gesture.
    if (gestureOpen)
        gestureTimer->start(editGestureMilliseconds);
}

// Reached from the timer and from mouseUp. The check on gestureOpen makes a second call harmless,
// so a plain click without a step reports nothing.
void ValueStepperComponent::finishEditGestureNow()
{
    if (!gestureOpen)
        return;
    gestureTimer->stop();
    // Cleared before the callback, so a step made from inside onEditGestureEnd starts a new
    // gesture.
    gestureOpen = false;
    if (onEditGestureEnd)
        onEditGestureEnd();
}

void ValueStepperComponent::beginTextEdit()
{
    if (!textEditable || editing)
        return;
    // The press that led to a double click has already set dragging; without this reset, moving
    // the mouse would step the value under the open editor.
    dragging = false;
    dragAccumulator = 0.0f;
    editing = true;
    // Starts from the current value, dropping whatever an earlier submitted entry left in the
    // editor.
    editor.setText(valueText, juce::dontSendNotification);
    editor.setVisible(true);
    editor.toFront(false);
    editor.grabKeyboardFocus();
    editor.selectAll();
    repaint();
}

// Closes the editor and either submits its text as a gesture of its own or restores the shown
// value. Return and loss of focus commit, Escape cancels.
void ValueStepperComponent::finishTextEdit(bool commit)
{
    if (!editing)
        return;
    const auto text = editor.getText().trim();
    // Cleared first: losing the focus below commits again, which must find
    // nothing left to do, so that a cancel stays a cancel.
    editing = false;
    editor.giveAwayKeyboardFocus();
    editor.setVisible(false);

    // With no onTextSubmitted set, a commit falls through to the restore below.
    if (commit && onTextSubmitted)
    {
        beginEditGestureIfNeeded();
        onTextSubmitted(text);
        scheduleEditGestureFinish();
    }
    else
    {
        // valueText may have changed during the edit, since setValueText leaves the editor alone
        // then; a cancel shows the newest value.
        editor.setText(valueText, juce::dontSendNotification);
    }
    repaint();
}

// Opens only when refreshAutomationParameterId could build an ID and the overlay still exists; the
// overlay is held by a safe pointer, which turns null when it is deleted.
void ValueStepperComponent::showAutomationMenu(juce::Point<int> point)
{
    if (getComponentID().isEmpty() || automationMenuOverlay == nullptr)
        return;

    // The owner's callbacks get the label in upper case, as it appears in the component ID.
    const auto upperLabel = platform::upperCaseText(label);
    std::vector<DropdownMenuItem> items {
        automationMenuRow(editAutomationItem, "EDIT AUTOMATION", true),
        automationMenuRow(removeAutomationItem, "REMOVE AUTOMATION",
                          canRemoveAutomation ? canRemoveAutomation(upperLabel) : false),
        automationMenuRow(mapMidiItem, "MAP MIDI", canMapMidi ? canMapMidi(upperLabel) : true),
        automationMenuRow(resetItem, "RESET", true),
    };

    DropdownPlacementOptions placement;
    placement.verticalPlacement = DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = DropdownPlacementOptions::leftEdgesAligned;
    placement.fixedWidth = 0;
    placement.minWidth = 150;
    placement.maxWidth = 280;
    placement.gap = 0;
    placement.cornerRadius = 6.0f;
    placement.density = DropdownMenuDensity::regular;

    // The label is the one the menu opened with, even if it changes meanwhile.
    juce::Component::SafePointer<ValueStepperComponent> self(this);
    automationMenuOverlay->showMenuAt(
        *this, point, std::move(items),
        [self, upperLabel](int id) {
            // The stepper can be deleted while its menu is open; the choice is then dropped.
            if (self == nullptr)
                return;
            switch (id)
            {
                case editAutomationItem:
                    if (self->onEditAutomation)
                        self->onEditAutomation(upperLabel);
                    break;
                case removeAutomationItem:
                    if (self->onRemoveAutomation)
                        self->onRemoveAutomation(upperLabel);
                    break;
                case mapMidiItem:
                    if (self->onMapMidi)
                        self->onMapMidi(upperLabel);
                    break;
                case resetItem:
                    if (self->onReset)
                        self->onReset();
                    break;
                default: break;
            }
        },
        placement, {});
}

int ValueStepperComponent::controlHeight() const
{
    // Clamped at 0, so a component lower than the label row gets an empty control area instead of
    // a negative height.
    return labelVisible ? std::max(getHeight() - labelRowHeight, 0) : getHeight();
}

juce::Rectangle<int> ValueStepperComponent::controlBounds() const
{
    const int width = getWidth();
    const int stripWidth = std::min(width, maximumStripWidth);
    // A width of 120 gives a strip of 102 starting at x = 9.
    return { (width - stripWidth) / 2, 0, stripWidth, controlHeight() };
}

juce::Rectangle<int> ValueStepperComponent::valueBounds() const
{
    const auto strip = controlBounds();
    // A narrow stepper (a small window's editor) gives its arrows less, down to 12 pixels, so
    // that the value keeps 36 pixels: "SHOT" rather than "SH".
    const int arrow = std::min(arrowWidth, std::max(minimumArrowWidth, (strip.getWidth() - minimumValueWidth) / 2));
    const int downWidth = std::min(getWidth(), arrow);
    // Takes only what the left arrow leaves: in a strip of 20 the left gets 12, the right 8 and
    // the value 0, so no width goes negative.
    const int upWidth = std::min(strip.getWidth() - downWidth, arrow);
    return { strip.getX() + downWidth, strip.getY(), strip.getWidth() - downWidth - upWidth, strip.getHeight() };
}

// The arrow widths are taken from valueBounds, so paint and layout share one calculation and the
// three parts meet without gaps.
void ValueStepperComponent::resized()
{
    const auto strip = controlBounds();
    const auto value = valueBounds();
    downButton->setBounds(strip.getX(), strip.getY(), value.getX() - strip.getX(), strip.getHeight());
    upButton->setBounds(value.getRight(), strip.getY(), strip.getRight() - value.getRight(), strip.getHeight());
    editor.setBounds(value.getX() + 1, value.getY() + 1, std::max(value.getWidth() - 2, 0),
                     std::max(value.getHeight() - 2, 0));
}

void ValueStepperComponent::paint(juce::Graphics& g)
{
    // The editor covers this area while typing, so the old value is not drawn beneath it.
    if (!editing)
    {
        g.setColour(theme.colour(ThemeColourRole::primaryText));
        const auto value = valueBounds();
        // A value wider than its room shrinks rather than being cut to its first letters.
        drawCentredSpacedText(g, valueText, value,
                              fittedSpacedFont(valueFont(), valueText, value.getWidth() - 2, 0.6f, textTracking),
                              textTracking);
    }
    if (labelVisible)
    {
        const int rowHeight = std::min(labelRowHeight, getHeight());
        g.setColour(theme.colour(ThemeColourRole::secondaryText));
        drawCentredSpacedText(g, label, { 0, getHeight() - rowHeight, getWidth(), rowHeight },
                              desktop::monoFont(9.5f, juce::Font::bold), textTracking);
    }
}

void ValueStepperComponent::mouseDown(const juce::MouseEvent& event)
{
    if (editing)
        return;
    if (event.mods.isPopupMenu())
    {
        showAutomationMenu(event.getPosition());
        return;
    }
    // Each press starts with no leftover travel, so movement from an earlier drag cannot add to a
    // step.
    lastDragY = event.position.y;
    dragAccumulator = 0.0f;
    dragging = true;
}

// Collects small movements until they make a step. Moving up 12 pixels in one event gives two
// steps and keeps 2 pixels for the next event.
void ValueStepperComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (!dragging)
        return;
    // Upward movement is positive; one step per 5 pixels.
    dragAccumulator += lastDragY - event.position.y;
    lastDragY = event.position.y;

    while (std::abs(dragAccumulator) >= dragStepPixels)
    {
        const int direction = dragAccumulator > 0.0f ? 1 : -1;
        if (!canStep(direction))
        {
            // At a limit the travel is used up without stepping.
            dragAccumulator -= dragStepPixels * (float) direction;
            break;
        }
        beginEditGestureIfNeeded();
        if (onStep)
            onStep(direction);
        dragAccumulator -= dragStepPixels * (float) direction;
        // Asked again after each step, because the owner may have changed the limits inside
        // onStep.
        if (!canStep(direction))
            break;
    }
}

void ValueStepperComponent::mouseUp(const juce::MouseEvent&)
{
    dragging = false;
    dragAccumulator = 0.0f;
    // Ends the gesture at once instead of waiting for the timer.
    finishEditGestureNow();
}

void ValueStepperComponent::mouseExit(const juce::MouseEvent&)
{
    if (!dragging)
        dragAccumulator = 0.0f;
}

void ValueStepperComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    beginTextEdit();
}

void ValueStepperComponent::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (editing || wheel.deltaY == 0.0f)
        return;
    // One step per wheel event, whatever the size of its delta.
    stepBy(wheel.deltaY > 0.0f ? 1 : -1);
}

void ValueStepperComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    finishTextEdit(true);
}

void ValueStepperComponent::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    finishTextEdit(false);
}

void ValueStepperComponent::textEditorFocusLost(juce::TextEditor&)
{
    // Clicking elsewhere accepts the typed text. The call caused by finishTextEdit giving focus
    // away finds editing already false and does nothing.
    finishTextEdit(true);
}

void ValueStepperComponent::themeChanged()
{
    // The editor holds copies of the colours, unlike paint, which reads the theme each time.
    refreshEditorColours();
    repaint();
}

// With prefix "PAD" and label "Pitch" the ID is "PAD - PITCH". If either is empty the ID is
// cleared, which also keeps the automation menu shut.
void ValueStepperComponent::refreshAutomationParameterId()
{
    if (automationParameterIdPrefix.isNotEmpty() && label.isNotEmpty())
        setComponentID(automationParameterIdPrefix + " - " + platform::upperCaseText(label));
    else
        setComponentID({});
}

void ValueStepperComponent::refreshEditorColours()
{
    const auto accent = theme.colour(ThemeColourRole::accent);
    const auto text = theme.colour(ThemeColourRole::primaryText);
    editor.setColour(juce::TextEditor::backgroundColourId, theme.colour(ThemeColourRole::inactiveControlBackground));
    editor.setColour(juce::TextEditor::outlineColourId, accent);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, accent);
    editor.setColour(juce::TextEditor::textColourId, text);
    editor.setColour(juce::TextEditor::highlightColourId, accent.withAlpha(0.35f));
    editor.setColour(juce::TextEditor::highlightedTextColourId, text);
    // setColour affects only text inserted later; this recolours what the editor already holds.
    editor.applyColourToAllText(text);
}

ValueStepperComponent::ArrowButton::ArrowButton(ThemeSettings& themeToUse, bool isNext)
    : juce::Button(isNext ? "Next" : "Previous"), theme(themeToUse), next(isNext)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    theme.addListener(*this);
}

ValueStepperComponent::ArrowButton::~ArrowButton()
{
    theme.removeListener(*this);
}

// A popup click is kept from juce::Button, so it neither presses the arrow nor steps the value.
void ValueStepperComponent::ArrowButton::mouseDown(const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
    {
        if (onContextMenu)
            onContextMenu(getBoundsInParent().getPosition() + event.getPosition());
        return;
    }
    juce::Button::mouseDown(event);
}

void ValueStepperComponent::ArrowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    // The triangle grows a little under the pointer and shrinks when pressed: with a shorter side
    // of 24 it is about 13.9 pixels at rest, 14.9 hovered and 13.4 held.
    const float scale = down ? 0.56f : (highlighted ? 0.62f : 0.58f);
    const float size = std::min(bounds.getWidth(), bounds.getHeight()) * scale;
    const float left = bounds.getX() + (bounds.getWidth() - size) / 2.0f;
    const float top = bounds.getY() + (bounds.getHeight() - size) / 2.0f;

    juce::Path triangle;
    if (next)
        triangle.addTriangle(left, top, left + size, top + size / 2.0f, left, top + size);
    else
        triangle.addTriangle(left + size, top, left, top + size / 2.0f, left + size, top + size);

    g.setColour(isEnabled() ? theme.colour(ThemeColourRole::accent)
                            : theme.colour(ThemeColourRole::secondaryText).withAlpha(0.45f));
    g.fillPath(triangle);
}

void ValueStepperComponent::ArrowButton::themeChanged()
{
    repaint();
}

} // namespace nolk::ui
