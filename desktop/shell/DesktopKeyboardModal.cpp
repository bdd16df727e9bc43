/*
 * Draws the panel, hit-tests the mouse and turns key and mouse presses into note-on and note-off
 * calls to the owner. open() places and shows the panel and starts the timer; each tick runs
 * pollKeys(), which first asks the owner which mode is active and then passes key changes to
 * pressKey() and releaseKey(). Mouse presses enter through the same two methods, so both sources
 * share the sounding and sustained flags and the remembered note of each key. close() sends the
 * outstanding note-offs before it clears that state. Painting and hit-testing take their
 * rectangles from the same geometry methods.
 */
#include "desktop/shell/DesktopKeyboardModal.h"

#include "desktop/shell/DesktopFloatingPanelPlacement.h"

#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

// The rows run in semitone order, so a row's index equals its semitone: 'R' is row 5 and semitone
// 5. That index is the key number used in all the state arrays and handed to onNote. Black slots 2
// and 6 do not occur, because the white keys E and R, and U and I, are one semitone apart.
const std::array<DesktopKeyboardModal::KeySpec, DesktopKeyboardModal::keyCount> DesktopKeyboardModal::keySpecs { {
    { 'Q', "Q", 0, 0, -1 },  { '2', "2", 1, -1, 0 },  { 'W', "W", 2, 1, -1 },  { '3', "3", 3, -1, 1 },
    { 'E', "E", 4, 2, -1 },  { 'R', "R", 5, 3, -1 },  { '5', "5", 6, -1, 3 },  { 'T', "T", 7, 4, -1 },
    { '6', "6", 8, -1, 4 },  { 'Y', "Y", 9, 5, -1 },  { '7', "7", 10, -1, 5 }, { 'U', "U", 11, 6, -1 },
    { 'I', "I", 12, 7, -1 }, { '9', "9", 13, -1, 7 }, { 'O', "O", 14, 8, -1 }, { '0', "0", 15, -1, 8 },
    { 'P', "P", 16, 9, -1 },
} };

namespace
{
constexpr int keyboardPanelWidth = 620;
constexpr int keyboardPanelHeight = 218;
constexpr int baseNote = 48;
// Indices into keySpecs, split by colour; the two lists together name each of the 17 rows once.
// They must follow whiteIndex and blackSlot in the table, since drawing and hit-testing walk these
// lists.
constexpr std::array<std::size_t, 10> whiteRows { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16 };
constexpr std::array<std::size_t, 7> blackRows { 1, 3, 6, 8, 10, 13, 15 };

bool isWhite(std::size_t key)
{
    return DesktopKeyboardModal::keySpecs[key].whiteIndex >= 0;
}

juce::Font boldMono(float height)
{
    return monoFont(height, juce::Font::bold);
}
} // namespace

// --- Close button -----------------------------------------------------------------------------

DesktopKeyboardModal::HeaderCloseButton::HeaderCloseButton(ui::ThemeSettings& themeSettings)
    : juce::Button("Close"), theme(themeSettings)
{
    setTooltip("Close");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Paired with the removal in the destructor, so the theme must outlive the button.
    theme.addListener(*this);
}

DesktopKeyboardModal::HeaderCloseButton::~HeaderCloseButton()
{
    theme.removeListener(*this);
}

void DesktopKeyboardModal::HeaderCloseButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto colour = theme.colour(Role::primaryText);
    const auto accent = theme.colour(Role::accent);
    // The two tints add up: a button that is both highlighted and down is moved towards the accent
    // twice.
    if (highlighted)
        colour = colour.interpolatedWith(accent, 0.18f);
    if (down)
        colour = colour.interpolatedWith(accent, 0.28f);
    g.setColour(colour);
    const auto centre = getLocalBounds().toFloat().getCentre();
    // Half the side of the square around the cross, chosen so that each diagonal is 11 pixels
    // long: 11 / (2 * 1.414) is about 3.89, and 2 * 3.89 * 1.414 gives 11 again.
    const auto half = 11.0f / (2.0f * std::sqrt(2.0f));
    g.drawLine(centre.x - half, centre.y - half, centre.x + half, centre.y + half, 1.55f);
    g.drawLine(centre.x - half, centre.y + half, centre.x + half, centre.y - half, 1.55f);
}

// --- Panel ------------------------------------------------------------------------------------

DesktopKeyboardModal::DesktopKeyboardModal(ui::ThemeSettings& themeSettings, KeyStateFunction isKeyDown)
    : closeButton(themeSettings), theme(themeSettings), keyIsDown(std::move(isKeyDown))
{
    // The close button is built from the constructor's parameter, not from the theme member,
    // because closeButton is declared first and the reference is not yet bound at that point.
    setName("keyboardModal");
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    addAndMakeVisible(closeButton);
    // Goes through closeFromButton() and not close(), so that the owner hears of it through
    // onClose.
    closeButton.onClick = [this] { closeFromButton(); };
    setVisible(false);
}

DesktopKeyboardModal::~DesktopKeyboardModal()
{
    // No tick may reach a half-destroyed panel. Note-offs are not sent here; that is the work of
    // close().
    stopTimer();
    theme.removeListener(*this);
}

void DesktopKeyboardModal::open(juce::Rectangle<int> area)
{
    parentArea = area;
    // Only a panel without a size yet is centred. A later open starts from the bounds it had, so a
    // panel the user has dragged is not sent back to the middle.
    if (getWidth() <= 0 || getHeight() <= 0)
        setBounds(centredPanelBounds(area, keyboardPanelWidth, keyboardPanelHeight));
    setBounds(panelBoundsInside(getBounds(), area));
    // The panel has to be showing before it asks for focus, since the framework gives keyboard
    // focus only to a component on screen.
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
    startTimerHz(60);
    // Reads the modes at once, so the labels and buttons do not wait for the first tick.
    refreshNotesModeActive();
}

void DesktopKeyboardModal::close()
{
    // A second call does nothing, so the owner may hide the panel whether or not its button
    // already did.
    if (! isVisible())
        return;
    stopTimer();
    // The note-offs need keySounding and keyNote, so this loop must run before the arrays are
    // reset. It covers held and sustained keys alike, since both are marked as sounding. The
    // octave shift is left as it is.
    for (std::size_t key = 0; key < keyCount; ++key)
        if (keySounding[key] && onNote)
            onNote(keyNote[key], key, false);
    physicalKeyDown.fill(false);
    mouseKeyDown.fill(false);
    keySounding.fill(false);
    keySustained.fill(false);
    keyNote.fill(0);
    mouseKeyIndex = -1;
    sustainDown = false;
    tabWasDown = false;
    setVisible(false);
}

void DesktopKeyboardModal::closeFromButton()
{
    if (! isVisible())
        return;
    // The panel is already silent and hidden when onClose runs. close() itself does not call
    // onClose, so an owner that hides the panel gets no callback for its own action.
    close();
    if (onClose)
        onClose();
}

void DesktopKeyboardModal::refreshNotesModeActive()
{
    // A hook the owner left empty counts as a mode that is off.
    auto ask = [](const std::function<bool()>& question) { return question ? question() : false; };
    const auto notes = ask(isNotesModeActive);
    const auto slices = ask(isSlicesModeActive);
    const auto levels = ask(isLevelsModeActive);
    const auto chords = ask(isChordsModeActive);
    // Values from the owner are forced into the range the panel shows: a page of 7 becomes 4, and
    // a chord octave of -5 becomes -2. A missing hook gives page 1 or octave 0.
    const auto page = currentSlicePage ? std::clamp(currentSlicePage(), 1, 4) : 1;
    const auto octave = currentChordsOctave ? std::clamp(currentChordsOctave(), -2, 2) : 0;
    // This runs on every tick, so without the early return the panel would repaint 60 times a
    // second while nothing changes.
    if (notes == notesModeActive && slices == slicesMode && levels == levelsMode && chords == chordsMode
        && page == slicePage && octave == chordsOctave)
        return;
    notesModeActive = notes;
    slicesMode = slices;
    levelsMode = levels;
    chordsMode = chords;
    slicePage = page;
    chordsOctave = octave;
    // The shift belongs to the notes mode; leaving that mode brings the next visit back to C3.
    if (! notesModeActive)
        octaveShift = 0;
    repaint();
}

void DesktopKeyboardModal::pressKey(std::size_t key, PressSource source)
{
    if (key >= keyCount)
        return;
    // Each source has its own held flags, so a repeated press from one source is ignored while a
    // first press from the other is still recorded.
    auto& held = source == PressSource::mouse ? mouseKeyDown : physicalKeyDown;
    if (held[key])
        return;
    held[key] = true;
    // A key that already sounds, held by the other source or kept by sustain, gets no second
    // note-on; the press only marks it as held.
    if (! keySounding[key])
    {
        keySounding[key] = true;
        keySustained[key] = false;
        // The shift counts only in the notes mode: 'W' is semitone 2, so it plays 50 unshifted and
        // 62 with a shift of 1. With shifts from -4 to 3 the notes stay within 0 and 100.
        const auto base = notesModeActive ? baseNote + 12 * octaveShift : baseNote;
        // Stored so that the note-off matches the note-on. If 'W' starts as 50 and the shift then
        // rises to 1, its release still sends 50 and not 62.
        keyNote[key] = base + keySpecs[key].semitone;
        if (onNote)
            onNote(keyNote[key], key, true);
    }
    repaintKey(key);
}

void DesktopKeyboardModal::releaseKey(std::size_t key, PressSource source)
{
    if (key >= keyCount)
        return;
    auto& held = source == PressSource::mouse ? mouseKeyDown : physicalKeyDown;
    const auto& other = source == PressSource::mouse ? physicalKeyDown : mouseKeyDown;
    if (! held[key])
        return;
    held[key] = false;
    // The other source still holds the key, so the note goes on until that one lets go too.
    if (other[key])
        return;
    // With sustain on, the release is put off: the key stays sounding and is marked for
    // setSustainDown(false) to end.
    if (sustainDown)
    {
        if (keySounding[key])
        {
            keySustained[key] = true;
            repaintKey(key);
        }
        return;
    }
    if (keySounding[key])
    {
        if (onNote)
            onNote(keyNote[key], key, false);
        keySounding[key] = false;
        keySustained[key] = false;
        repaintKey(key);
    }
}

void DesktopKeyboardModal::setSustainDown(bool on)
{
    if (sustainDown == on)
        return;
    sustainDown = on;
    // Ends the notes that only the pedal kept alive. A key pressed again under sustain is still
    // held by a source, so it is passed over here and gets its note-off from releaseKey().
    if (! on)
        for (std::size_t key = 0; key < keyCount; ++key)
            if (keySustained[key] && keySounding[key] && ! physicalKeyDown[key] && ! mouseKeyDown[key])
            {
                if (onNote)
                    onNote(keyNote[key], key, false);
                keySounding[key] = false;
                keySustained[key] = false;
                repaintKey(key);
            }
    repaint();
}

void DesktopKeyboardModal::stepRange(int delta)
{
    if (notesModeActive)
    {
        // Eight positions, from C-1 to C6 in the label. A step past either end leaves the shift
        // where it is.
        octaveShift = std::clamp(octaveShift + delta, -4, 3);
        repaint();
        return;
    }
    // Outside the notes mode the owner does the stepping, and a false answer means that nothing
    // moved. The new value is then read back from the owner and not counted here, so the label
    // shows what the owner really has.
    if (chordsMode && stepChordsOctave && stepChordsOctave(delta))
    {
        if (currentChordsOctave)
            chordsOctave = std::clamp(currentChordsOctave(), -2, 2);
    }
    else if (slicesMode && stepSlicePage && stepSlicePage(delta))
    {
        if (currentSlicePage)
            slicePage = std::clamp(currentSlicePage(), 1, 4);
    }
    else
    {
        return;
    }
    repaint();
}

void DesktopKeyboardModal::clearPhysicalKeys()
{
    // Releases go through releaseKey(), so a key the mouse also holds keeps sounding.
    for (std::size_t key = 0; key < keyCount; ++key)
        if (physicalKeyDown[key])
            releaseKey(key, PressSource::computerKeyboard);
    leftWasDown = false;
    rightWasDown = false;
    // Sustain is ended only if Tab was down; sustain switched on by a click alone stays on.
    if (tabWasDown)
    {
        setSustainDown(false);
        tabWasDown = false;
    }
}

void DesktopKeyboardModal::pollKeys()
{
    // Comes first, so that a key found down in this tick starts in the current mode and octave.
    refreshNotesModeActive();
    auto down = [this](int keyCode) { return keyIsDown ? keyIsDown(keyCode) : false; };
    for (std::size_t key = 0; key < keyCount; ++key)
    {
        const auto isDown = down(keySpecs[key].keyCode);
        // physicalKeyDown doubles as the state of the previous poll, so only a change leads to a
        // call and a key held for a second is one press, not 60.
        if (isDown && ! physicalKeyDown[key])
            pressKey(key, PressSource::computerKeyboard);
        else if (! isDown && physicalKeyDown[key])
            releaseKey(key, PressSource::computerKeyboard);
    }

    // The arrows step once per press. Without the remembered states a held arrow would run through
    // the range at the polling rate. They are read after the note keys, so a key that goes down in
    // the same tick still takes the old octave.
    const auto leftDown = down(juce::KeyPress::leftKey);
    if (leftDown && ! leftWasDown)
        stepRange(-1);
    const auto rightDown = down(juce::KeyPress::rightKey);
    if (rightDown && ! rightWasDown)
        stepRange(+1);
    leftWasDown = leftDown;
    rightWasDown = rightDown;

    // Tab is a sustain pedal while held; letting it go ends sustain however it began.
    const auto tabDown = down(juce::KeyPress::tabKey);
    // If a click has already turned sustain on, pressing Tab changes nothing but tabWasDown, and
    // that is what lets its release end the sustain below.
    if (tabDown && ! tabWasDown && ! sustainDown)
    {
        sustainDown = true;
        repaint();
    }
    else if (! tabDown && tabWasDown)
    {
        setSustainDown(false);
    }
    tabWasDown = tabDown;
}

bool DesktopKeyboardModal::rangeButtonEnabled(int delta) const
{
    // True while a step would still move the shift within -4 to 3: at -4 the left button is off,
    // at 3 the right one.
    if (notesModeActive)
        return delta < 0 ? octaveShift >= -3 : octaveShift <= 2;
    if (slicesMode)
        return canStepSlicePage && canStepSlicePage(delta);
    if (chordsMode)
        return canStepChordsOctave && canStepChordsOctave(delta);
    return false;
}

juce::String DesktopKeyboardModal::rangeLabel() const
{
    if (slicesMode)
        return "PAGE " + juce::String(slicePage);
    if (levelsMode)
        return "LEVELS";
    return "OCTAVE " + octaveText();
}

juce::String DesktopKeyboardModal::octaveText() const
{
    // Shift 0 reads C3, which is note 48. A chord octave from -2 to 2 reads C1 to C5; outside both
    // modes the label stays at C3.
    const auto number = chordsMode ? chordsOctave + 3 : notesModeActive ? octaveShift + 3 : 3;
    return "C" + juce::String(number);
}

// --- Geometry ---------------------------------------------------------------------------------

juce::Rectangle<int> DesktopKeyboardModal::keyBounds(std::size_t key) const
{
    if (key >= keyCount)
        return {};
    // The width less 20 pixels a side is shared among ten white keys, and the remainder r goes one
    // pixel each to the first r keys. At the default width of 620, f is 58 and r is 0. At 623 r is
    // 3, so keys 0 to 2 are 55 wide and the rest 54.
    const auto e = std::max(getWidth() - 40, 0);
    const auto f = e / 10;
    const auto r = e % 10;
    const auto k = std::max(getHeight() - 44, 66);
    const auto& row = keySpecs[key];
    if (row.whiteIndex >= 0)
    {
        const auto c = row.whiteIndex;
        return { 22 + c * f + std::min(r, c), 131, f - 4 + (c < r ? 1 : 0), k - 100 };
    }
    // Centred on the border between two white keys. At the default 620 by 218, slot 0 gives a key
    // 34 wide and 58 high at x 61, so its middle is 78, halfway between the white keys that end at
    // 76 and start at 80.
    const auto w = std::max(static_cast<int>(std::lround(0.58 * f)), 26);
    const auto h = std::max(static_cast<int>(std::lround(0.54 * (k - 66))), 42);
    return { 20 + (row.blackSlot + 1) * f - w / 2, 101, w, h };
}

juce::Rectangle<int> DesktopKeyboardModal::controlBarBounds() const
{
    // The lower limit of 18 keeps the bar's height from going negative in a very low panel; at the
    // default height it is the full 30.
    const auto body = std::max(getHeight() - 44, 18);
    return { 10, 53, getWidth() - 20, std::min(body - 18, 30) };
}

juce::Rectangle<int> DesktopKeyboardModal::sustainBoxBounds() const
{
    // Inset from the control bar by 4 pixels at the left and 5 at the top; at the default size it
    // is 104 by 20.
    return { 14, 58, std::min(getWidth() - 20, 112) - 8, std::min(std::max(getHeight() - 62, 10), 30) - 10 };
}

juce::Rectangle<int> DesktopKeyboardModal::leftButtonBounds() const
{
    const auto inner = getWidth() - 20;
    // Right-aligned in the bar: at a width of 620 the left button spans 502 to 550 and the right
    // one 558 to 606.
    return { 14 + std::max(inner - 112, 0), 58, std::min(inner, 56) - 8, sustainBoxBounds().getHeight() };
}

juce::Rectangle<int> DesktopKeyboardModal::rightButtonBounds() const
{
    const auto inner = getWidth() - 20;
    const auto wide = std::min(inner, 112);
    const auto narrow = std::min(inner, 56);
    return { 14 + inner + narrow - wide, 58, std::min(std::max(wide - narrow, 8), 56) - 8,
             sustainBoxBounds().getHeight() };
}

juce::Rectangle<int> DesktopKeyboardModal::rangeLabelBounds() const
{
    // Centred on the panel: at a width of 620 it starts at 244 and ends at 376, with its middle at
    // 310.
    return { 10 + (getWidth() - 20 - 132) / 2, 53, 132, controlBarBounds().getHeight() };
}

juce::Rectangle<int> DesktopKeyboardModal::keyboardAreaBounds() const
{
    const auto body = std::max(getHeight() - 44, 18);
    const auto bar = controlBarBounds().getHeight();
    const auto gap = std::min(body - 18 - bar, 10);
    // At the default size this is y 97 and height 108. Its bottom edge at 205 is also where the
    // white keys end, though keyBounds() works that out separately; a change to one needs the
    // other.
    return { 20, 53 + bar + gap + 4, getWidth() - 40, body - 18 - bar - gap - 8 };
}

juce::Rectangle<int> DesktopKeyboardModal::closeButtonBounds() const
{
    return { 10, 6, std::min(getWidth() - 20, 28), headerHeight() - 12 };
}

void DesktopKeyboardModal::resized()
{
    closeButton.setBounds(closeButtonBounds());
    // The same 54 pixels are kept free on both sides, so the title is centred on the panel and
    // clears the close button.
    titleArea = { 54, 0, getWidth() - 108, headerHeight() };
}

void DesktopKeyboardModal::repaintKey(std::size_t key)
{
    // The margin takes in edge pixels just outside the key's own rectangle.
    repaint(keyBounds(key).expanded(3));
}

// --- Mouse, keys and focus --------------------------------------------------------------------

void DesktopKeyboardModal::mouseDown(const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    const auto point = event.getPosition();
    // The close button is a child component and gets its own clicks, so a press that arrives here
    // in the header starts a drag of the panel.
    if (point.y < 44)
    {
        draggingPanel = true;
        toFront(true);
        dragger.startDraggingComponent(this, event);
        return;
    }
    if (sustainBoxBounds().contains(point))
    {
        setSustainDown(! sustainDown);
        return;
    }
    if (leftButtonBounds().contains(point))
    {
        // Clicks are held back by the same test that dims the button when it is painted.
        if (rangeButtonEnabled(-1))
            stepRange(-1);
        return;
    }
    if (rightButtonBounds().contains(point))
    {
        if (rangeButtonEnabled(+1))
            stepRange(+1);
        return;
    }
    // Black keys first: they lie over the white keys' upper part.
    auto keyAt = [this, point](const auto& rows) {
        for (const auto key : rows)
            if (keyBounds(key).contains(point))
                return static_cast<int>(key);
        return -1;
    };
    mouseKeyIndex = keyAt(blackRows);
    if (mouseKeyIndex < 0)
        mouseKeyIndex = keyAt(whiteRows);
    if (mouseKeyIndex >= 0)
        pressKey(static_cast<std::size_t>(mouseKeyIndex), PressSource::mouse);
}

void DesktopKeyboardModal::mouseDrag(const juce::MouseEvent& event)
{
    // A drag that began on a key or a button leaves the panel in place, and does not slide on to
    // other keys.
    if (draggingPanel)
        dragger.dragComponent(this, event, nullptr);
}

void DesktopKeyboardModal::mouseUp(const juce::MouseEvent&)
{
    draggingPanel = false;
    // Releases the key that was pressed, wherever the pointer is now; otherwise a note would hang
    // after the pointer left its key.
    if (mouseKeyIndex >= 0)
    {
        releaseKey(static_cast<std::size_t>(mouseKeyIndex), PressSource::mouse);
        mouseKeyIndex = -1;
    }
}

bool DesktopKeyboardModal::keyPressed(const juce::KeyPress& key)
{
    // Escape closes the panel as its close button does.
    if (key == juce::KeyPress(juce::KeyPress::escapeKey))
    {
        closeFromButton();
        return true;
    }
    // The polling plays the keys; here they are only kept from other components.
    return isPanelKey(key);
}

bool DesktopKeyboardModal::isPanelKey(const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // The table holds capitals, so a lower-case code is folded first: 'q' (113) becomes 113 - 97 +
    // 65 = 81, 'Q'.
    const auto upper = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    for (const auto& row : keySpecs)
        if (row.keyCode == upper)
            return true;
    return code == juce::KeyPress::tabKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
}

void DesktopKeyboardModal::focusLost(FocusChangeType)
{
    if (isVisible())
    {
        // Focus is taken back only after the current focus change has finished. By then the panel
        // may be gone, hidden or focused again, which the safe pointer and the two tests cover.
        juce::MessageManager::callAsync([weak = juce::Component::SafePointer<DesktopKeyboardModal>(this)] {
            if (weak != nullptr && weak->isVisible() && ! weak->hasKeyboardFocus(true))
                weak->grabKeyboardFocus();
        });
        return;
    }
    clearPhysicalKeys();
}

// --- Drawing ----------------------------------------------------------------------------------

void DesktopKeyboardModal::paint(juce::Graphics& g)
{
    const auto width = static_cast<float>(getWidth());
    const auto h = headerHeight();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(theme.colour(Role::panelBackground));
    g.fillRoundedRectangle(bounds, 5.0f);

    juce::Path header;
    // Only the top corners are rounded, to follow the panel's outline; the lower edge stays
    // square.
    header.addRoundedRectangle(0.0f, 0.0f, width, static_cast<float>(h + 5), 5.0f, 5.0f, true, true, false, false);
    g.setColour(theme.colour(Role::desktopTransportFooterBackground));
    g.fillPath(header);
    g.setColour(theme.colour(Role::desktopTransportFooterBorder));
    g.fillRect(0, h - 1, getWidth(), 1);
    // A one-pixel line is centred on its path, so the half-pixel inset keeps it inside the panel.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 5.0f, 1.0f);

    g.setColour(theme.colour(Role::primaryText));
    drawCentredSpacedText(g, "KEYBOARD", titleArea, boldMono(14.5f), 1.0f);

    g.setColour(theme.colour(Role::appBackground));
    g.fillRoundedRectangle(controlBarBounds().toFloat(), 4.0f);

    const auto sustainBox = sustainBoxBounds();
    g.setColour(theme.colour(sustainDown ? Role::selectedControlBackground : Role::inactiveControlBackground));
    g.fillRoundedRectangle(sustainBox.toFloat(), 4.0f);
    g.setColour(theme.colour(sustainDown ? Role::accent : Role::panelBorder));
    g.drawRoundedRectangle(sustainBox.toFloat().reduced(0.5f), 4.0f, 1.0f);
    g.setColour(theme.colour(sustainDown ? Role::selectedControlText : Role::primaryText));
    drawCentredSpacedText(g, "TAB SUSTAIN", sustainBox, boldMono(10.5f), 1.0f);

    drawOctaveButton(g, leftButtonBounds(), "LEFT", rangeButtonEnabled(-1));
    drawOctaveButton(g, rightButtonBounds(), "RIGHT", rangeButtonEnabled(+1));

    g.setColour(theme.colour(Role::primaryText));
    drawCentredSpacedText(g, rangeLabel(), rangeLabelBounds(), boldMono(10.5f), 1.0f);

    drawKeyboard(g, keyboardAreaBounds());
}

void DesktopKeyboardModal::drawOctaveButton(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                                            bool enabled)
{
    const auto secondary = theme.colour(Role::secondaryText);
    g.setColour(enabled ? theme.colour(Role::inactiveControlBackground) : theme.colour(Role::panelBackground));
    g.fillRoundedRectangle(area.toFloat(), 4.0f);
    g.setColour(enabled ? theme.colour(Role::panelBorder).withAlpha(0.9f) : secondary.withAlpha(0.36f));
    g.drawRoundedRectangle(area.toFloat().reduced(0.5f), 4.0f, 1.0f);
    g.setColour(enabled ? theme.colour(Role::primaryText) : secondary.withAlpha(0.42f));
    drawCentredSpacedText(g, text, area, boldMono(10.0f), 1.0f);
}

void DesktopKeyboardModal::drawKeyboard(juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour(theme.colour(Role::appBackground).withAlpha(0.86f));
    g.fillRoundedRectangle(area.toFloat(), 5.0f);
    g.setColour(theme.colour(Role::panelBorder));
    g.drawRoundedRectangle(area.toFloat().reduced(0.5f), 5.0f, 1.0f);
    // White keys first, since the black ones overlap them and must end up on top.
    for (const auto key : whiteRows)
        drawKey(g, key);
    for (const auto key : blackRows)
        drawKey(g, key);
}

void DesktopKeyboardModal::drawKey(juce::Graphics& g, std::size_t key)
{
    const auto white = isWhite(key);
    // The colour follows the sound and not the press, so a key kept by sustain stays lit after it
    // is let go.
    const auto sounding = keySounding[key];
    const auto area = keyBounds(key);
    const auto corner = white ? 5.0f : 4.0f;
    g.setColour(sounding ? theme.colour(Role::accent)
                         : theme.colour(white ? Role::primaryText : Role::inactiveControlBackground));
    g.fillRoundedRectangle(area.toFloat(), corner);
    g.setColour(theme.colour(sounding ? Role::accent : Role::panelBorder));
    g.drawRoundedRectangle(area.toFloat().reduced(0.5f), corner, 1.0f);
    const auto labelArea = area.reduced(3, 4);
    if (white)
        g.setColour(theme.colour(sounding ? Role::selectedControlText : Role::appBackground));
    else
        g.setColour(juce::Colours::white);
    drawCentredSpacedText(g, keySpecs[key].label, labelArea, boldMono(white ? 11.0f : 10.0f), 1.0f);
}

} // namespace nolk::desktop
