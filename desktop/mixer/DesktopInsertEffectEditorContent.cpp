/*
 * Builds and runs the inside of an insert-effect editor window. The constructor wires the header
 * buttons and all knob panels, then copies the effect out of the session and shows the one panel
 * that handles its type. Painting and refreshing go back to the session through reloadEffect, and
 * a missing effect closes the window. Title, category word and button names come from that copy,
 * while edits are written to the session by target and effect id. BYPASS wraps its session change
 * in an undo gesture; PIN changes the window first and then records an action that is already
 * done.
 */
#include "desktop/mixer/DesktopInsertEffectEditorContent.h"

#include "desktop/commands/DesktopWindowPinUndo.h"
#include "desktop/pluginhost/PluginWindowKeys.h"
#include "desktop/shell/DesktopFloatingWindowHeader.h"
#include "runtime/ProjectSession.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

using Content = DesktopInsertEffectEditorModal::InternalEffectEditorWindow::Content;
using ui::ThemeColourRole;

Content::Content(ui::ThemeSettings& themeSettings, InternalEffectEditorWindow& owner,
                 runtime::ProjectSession& projectSession, const runtime::MixerInsertTarget& effectTarget,
                 const juce::String&, const std::string& editedEffectId, Callbacks editorCallbacks)
    : window(owner),
      theme(themeSettings),
      session(projectSession),
      target(effectTarget),
      effectId(editedEffectId),
      closeButton(themeSettings, "Close"),
      bypassToggle(themeSettings, "BYPASS", "Bypass"),
      pinToggle(themeSettings, "PIN", "Pin window"),
      automationMenuOverlay(themeSettings),
      filterPanel(themeSettings),
      equalizerPanel(themeSettings),
      compressorPanel(themeSettings),
      delayPanel(themeSettings),
      vinylSimPanel(themeSettings),
      reverbPanel(themeSettings),
      modulationPanel(themeSettings),
      callbacks(std::move(editorCallbacks))
{
    closeButton.setTooltip("Close");
    // With focus refused by the buttons, key presses keep arriving at keyPressed, which handles
    // Escape and the playback and shortcut keys.
    closeButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The keys stay with the Content: Space plays even after a click on a header button.
    for (auto* button : std::initializer_list<juce::Button*> { &closeButton, &bypassToggle, &pinToggle })
        button->setWantsKeyboardFocus(false);
    setWantsKeyboardFocus(true);
    theme.addListener(*this);

    closeButton.onClick = [this] { window.closeEditor(); };
    bypassToggle.onClick = [this] { bypassClicked(); };
    pinToggle.onClick = [this] { pinClicked(); };
    pinToggle.setActive(window.isPinned());

    addAndMakeVisible(closeButton);
    addAndMakeVisible(bypassToggle);
    addAndMakeVisible(pinToggle);
    // Added hidden, unlike the three buttons.
    addChildComponent(automationMenuOverlay);

    // Every panel is wired once here, whatever type is edited, so configureEffectContent only has
    // to choose among them and never binds callbacks twice.
    for (auto* panel : panels())
        bindEffectModal(*panel);

    // An effect that is already gone leaves activePanel null and every panel hidden; the first
    // paint then finds it missing too and closes the window.
    if (reloadEffect())
        configureEffectContent();
}

Content::~Content()
{
    // A value still waiting for its commit window is stored now, as its timer stops with the Content.
    flushPendingParamChanges();
    // Members are destroyed in reverse order of declaration, so the panels go before the overlay.
    // Closing the menu here means none is open over panels that no longer exist.
    automationMenuOverlay.closeMenu();
    // The theme outlives this Content and would otherwise keep a reference to a destroyed
    // listener.
    theme.removeListener(*this);
}

// Non-owning pointers to the member panels, for work that is the same for each of them. A new
// panel type must be added here as well as to the choices in configureEffectContent, or it is
// neither bound, laid out nor themed.
std::vector<effects::InsertEffectKnobPanel*> Content::panels()
{
    return { &filterPanel, &equalizerPanel, &compressorPanel, &delayPanel,
             &vinylSimPanel, &reverbPanel, &modulationPanel };
}

// Looks the effect up by id on each call, so a changed order in the chain does no harm. On failure
// the previous copy and the toggle stay as they were, and callers must test the result before
// relying on the copy.
bool Content::reloadEffect()
{
    const auto* chain = session.insertChainFor(target);
    if (chain == nullptr)
        return false;
    const auto found = std::find_if(chain->effects.begin(), chain->effects.end(),
                                    [&](const domain::InsertEffectState& each) { return each.id == effectId; });
    if (found == chain->effects.end())
        return false;
    // A copy rather than a pointer into the chain, which a later change of the chain could leave
    // dangling.
    effect = *found;
    bypassToggle.setActive(effect.bypassed);
    return true;
}

// A template so that configure is called on the concrete panel type. It reads the effect copy, so
// reloadEffect must have succeeded before.
template <typename Layout>
void Content::configureInternalEffectModal(Layout& panel)
{
    panel.setAutomationParameterPrefix(effectAutomationPrefix());
    panel.configure(effect.type, effect.params);
    panel.setDisplayedValues(effect.params, automationValuesForEffectParams());
}

// Can be run again at any time: it hides all panels and clears the choice before choosing anew, so
// a panel left from an earlier state does not stay visible.
void Content::configureEffectContent()
{
    activePanel = nullptr;
    for (auto* panel : panels())
        panel->setVisible(false);

    const auto type = effect.type;
    // The generic lambda keeps each panel's own type, which the static handlesEffect call needs; a
    // loop over the base pointers from panels() would lose it. The first panel that accepts the
    // type wins, and the test on activePanel turns the later calls into no-ops.
    auto choose = [&](auto& panel) {
        using Layout = std::decay_t<decltype(panel)>;
        if (activePanel != nullptr || ! Layout::handlesEffect(type))
            return;
        activePanel = &panel;
        configureInternalEffectModal(panel);
    };
    choose(filterPanel);
    choose(equalizerPanel);
    choose(compressorPanel);
    choose(delayPanel);
    choose(vinylSimPanel);
    choose(reverbPanel);
    choose(modulationPanel);

    // Bounds depend on activePanel, so they are set after the choice and before the panel is
    // shown.
    updateEffectContentBounds();
    if (activePanel != nullptr)
    {
        showDisplayedValues();
        activePanel->setVisible(true);
    }
}

void Content::showDisplayedValues()
{
    if (activePanel != nullptr && effect.isInternal())
        activePanel->setDisplayedValues(effect.params, automationValuesForEffectParams());
}

// Two empty ticks compare equal as well, so repeated calls while nothing plays cost nothing. Going
// from a tick to empty does refresh the panel, which then receives the stored values without
// automation values.
void Content::takeAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    if (tick == automationPlaybackTick)
        return;
    automationPlaybackTick = tick;
    showDisplayedValues();
}

// The panel is chosen again and not just given new values, because everything it shows derives
// from the copy that was just replaced.
void Content::refreshFromSession()
{
    if (! reloadEffect())
    {
        window.closeEditor();
        return;
    }
    configureEffectContent();
    repaint();
}

void Content::showPinned(bool pinned)
{
    pinToggle.setActive(pinned);
}

// Gives the active panel the space under the category line and the others an empty rectangle. At
// 560 by 372, below is 304 and c is 28, so the panel gets x 18, y 84, width 524 and height 276,
// ending 12 above the bottom edge. At height 80, below and c are both 12 and the panel's height is
// 0; the limits keep sizes from going negative in a tiny window.
void Content::updateEffectContentBounds()
{
    const int w = getWidth();
    const int h = getHeight();
    const int below = std::max(0, h - 68);
    const int c = std::min(28, below);
    for (auto* panel : panels())
        panel->setBounds(panel == activePanel
                             ? juce::Rectangle<int>(18, 56 + c, std::max(0, w - 36), std::max(0, below - c))
                             : juce::Rectangle<int>());
}

void Content::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto header = DesktopFloatingWindowHeader::layoutFor(w, h, true);
    closeButton.setBounds(header.closeButton);
    pinToggle.setBounds(header.pinToggle);
    bypassToggle.setBounds(header.bypassToggle);
    titleArea = header.titleArea;
    // The line is 18 high when there is room and shrinks with the window: at height 80 it gets 12,
    // at 68 or less nothing.
    categoryArea = { 18, 56, std::max(0, w - 36), std::clamp(h - 68, 0, 18) };
    updateEffectContentBounds();
    // The overlay covers the whole Content, header included, so it has to follow each resize.
    automationMenuOverlay.setBounds(getLocalBounds());
}

// Several types share one word, and a type without a case of its own falls to the general "INSERT
// EFFECT".
juce::String Content::categoryText(domain::InsertEffectType type)
{
    using Type = domain::InsertEffectType;
    switch (type)
    {
    case Type::reverb:
        return "REVERB";
    case Type::delay:
    case Type::tapeDelay:
        return "DELAY";
    case Type::filterLowPass:
    case Type::filterBandPass:
    case Type::filterHighPass:
        return "FILTER";
    case Type::ringMod:
    case Type::flanger:
    case Type::phaser:
        return "MODULATION";
    case Type::comp:
    case Type::limit:
    case Type::drumCompressor:
        return "DYNAMICS";
    case Type::eqLow:
    case Type::eqMid:
    case Type::eqHigh:
        return "EQUALIZER";
    case Type::vinylSim:
        return "VINYL SIM";
    default:
        return "INSERT EFFECT";
    }
}

// Reads the effect again before drawing, so name and category match the session even when no
// refresh was requested.
void Content::paint(juce::Graphics& g)
{
    if (! reloadEffect())
    {
        // Hidden after this paint: a window should not hide itself from inside its own paint.
        juce::MessageManager::callAsync([safeWindow = juce::Component::SafePointer<InternalEffectEditorWindow>(&window)] {
            // The window may be destroyed before the queued call runs; the SafePointer is null
            // then.
            if (safeWindow != nullptr)
                safeWindow->closeEditor();
        });
        return;
    }

    const int w = getWidth();
    // The band is at most 44 high and its border is the last row inside it, row 43 at full height.
    // With no height at all, both rectangles are empty.
    const int hh = std::clamp(getHeight(), 0, headerHeight);
    g.fillAll(theme.colour(ThemeColourRole::appBackground));
    g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBackground));
    g.fillRect(0, 0, w, hh);
    g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBorder));
    g.fillRect(0, hh - 1, w, std::min(hh, 1));

    g.setColour(theme.colour(ThemeColourRole::primaryText));
    ui::drawFittedLine(g, DesktopInsertEffectEditorModal::effectDisplayName(effect), titleArea,
                       monoFont(15.5f, juce::Font::bold), 1.0f, juce::Justification::centred);

    g.setColour(theme.colour(ThemeColourRole::accent));
    drawLeftSpacedText(g, categoryText(effect.type), categoryArea, monoFont(10.5f, juce::Font::bold), 1.0f);
}

// The resize-style cursor marks the band where mouseDown starts a window drag; both use the same
// headerHeight limit and must keep agreeing.
void Content::updateCursor(const juce::MouseEvent& event)
{
    setMouseCursor(event.y < headerHeight ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                          : juce::MouseCursor::NormalCursor);
}

void Content::mouseMove(const juce::MouseEvent& event)
{
    updateCursor(event);
}

void Content::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void Content::mouseDown(const juce::MouseEvent& event)
{
    // Decided once at the press, so a drag that begins on the header goes on when the pointer
    // leaves the band, and one that begins below it never moves the window.
    draggingWindow = event.y < headerHeight;
    if (! draggingWindow)
        return;
    window.toFront(true);
    // The window is what moves, not this Content, so events are converted to the window's
    // coordinates here and in mouseDrag.
    dragger.startDraggingComponent(&window, event.getEventRelativeTo(&window));
}

void Content::mouseDrag(const juce::MouseEvent& event)
{
    // The null constrainer sets no limits on where the window can be dragged.
    if (draggingWindow)
        dragger.dragComponent(&window, event.getEventRelativeTo(&window), nullptr);
}

void Content::mouseUp(const juce::MouseEvent& event)
{
    draggingWindow = false;
    updateCursor(event);
}

// Plain Escape closes the window; with a modifier held it goes the same way as the other keys. A
// key without a result returns false, which lets JUCE offer it to the parent components.
bool Content::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        window.closeEditor();
        return true;
    }
    return pluginWindowKeyResult(key, callbacks.onTogglePlayback, callbacks.onShortcutKey).value_or(false);
}

void Content::themeChanged()
{
    for (auto* panel : panels())
        panel->applyTheme();
    repaint();
}

// The toggle's state at the click is the state to leave: when it is off, the step is named "Bypass
// ... insert" and true is stored. If the session refuses, the gesture is cancelled and copy and
// toggle keep their old state.
void Content::bypassClicked()
{
    const bool bypassed = bypassToggle.isActive();
    const auto name = juce::String(bypassed ? "Enable " : "Bypass ")
                    + DesktopInsertEffectEditorModal::effectDisplayName(effect) + " insert";
    if (callbacks.onBeginUndoGesture)
        callbacks.onBeginUndoGesture(name);
    if (! session.setInsertEffectBypassed(target, effectId, ! bypassed))
    {
        if (callbacks.onCancelUndoGesture)
            callbacks.onCancelUndoGesture();
        return;
    }
    effect.bypassed = ! bypassed;
    bypassToggle.setActive(! bypassed);
    // Knob values still waiting are stored before the gesture finishes, so they belong to this
    // step and do not arrive after it.
    flushPendingParamChanges();
    if (callbacks.onFinishUndoGesture)
        callbacks.onFinishUndoGesture();
}

// The pin state is read from the window, not from the toggle, and the old value is kept because
// the undo action needs both sides.
void Content::pinClicked()
{
    const bool pinned = window.isPinned();
    window.setPinned(! pinned);
    recordPinUndo(pinned, ! pinned);
}

// Records nothing when the state did not change or nobody takes undo actions; the pin change
// itself stands either way.
void Content::recordPinUndo(bool pinnedBefore, bool pinnedAfter)
{
    if (pinnedBefore == pinnedAfter || ! callbacks.onRecordUndoAction)
        return;
    const auto name = "Change PIN to " + juce::String(pinnedAfter ? "ON" : "OFF") + " for "
                    + DesktopInsertEffectEditorModal::effectDisplayName(effect) + " insert";
    callbacks.onRecordUndoAction(makeWindowPinUndoAction(window, pinnedBefore, pinnedAfter,
                                                         [](juce::Component& pinnedWindow, bool pinned) {
                                                             // The cast holds because the action is made for
                                                             // window, which is an InternalEffectEditorWindow.
                                                             static_cast<InternalEffectEditorWindow&>(pinnedWindow)
                                                                 .setPinned(pinned);
                                                         }),
                                 name);
}

} // namespace nolk::desktop
