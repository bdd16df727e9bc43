/*
 * Draws and runs everything inside a plug-in window: header, toggles, grip and the hosted editor
 * below them. The constructor wires the buttons to the window and the host's callbacks, and
 * resized places the parts and stores the title area that paint later uses. Keys reach the same
 * handler whether pressed here or in the editor. An application drag over the content becomes a
 * native audio drag, with one flag and a timer keeping it to a single start at a time. Calls into
 * the editor for layout and teardown are guarded, so an exception there is logged and the window
 * carries on.
 */
#include "desktop/pluginhost/PluginEditorWindowContent.h"

#include "desktop/pluginhost/PluginCallGuard.h"
#include "desktop/pluginhost/PluginWindowKeys.h"
#include "desktop/shell/DesktopFloatingWindowHeader.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <utility>

namespace nolk::desktop
{

using ui::ThemeColourRole;

namespace
{
constexpr int header = PluginEditorWindow::headerHeight;
// How long a started native drag blocks the next start when no drop ends it.
constexpr int nativeDragHoldMs = 5000;

// Runs a call into the plug-in's editor; an exception is logged as event (+ " message=" + text)
// and goes no further.
template <typename Call>
void callEditorGuarded(Call&& call, const juce::String& event)
{
    // callGuarded needs somewhere to put its error text; here only the log entry counts.
    juce::String ignored;
    callGuarded(std::forward<Call>(call), {}, event, ignored);
}
} // namespace

PluginEditorWindow::Content::Content(ui::ThemeSettings& themeSettings, PluginEditorWindow& owner, juce::String name,
                                     std::unique_ptr<juce::AudioProcessorEditor> pluginEditor, bool bypassed,
                                     std::function<bool(bool)> bypassSetter, std::function<bool()> playOverride,
                                     std::function<bool(const juce::KeyPress&)> shortcuts,
                                     std::function<bool(const juce::var&)> canRender,
                                     std::function<bool(const juce::var&, juce::Component&)> startDrag,
                                     std::function<void()> dragStarted)
    : theme(themeSettings),
      window(owner),
      pluginName(std::move(name)),
      editor(std::move(pluginEditor)),
      closeButton(themeSettings, "Close"),
      resizeHandle(themeSettings, owner, *this),
      bypassToggle(themeSettings, "BYPASS", "Bypass"),
      pinToggle(themeSettings, "PIN", "Pin window"),
      setBypassed(std::move(bypassSetter)),
      transportPlayOverride(std::move(playOverride)),
      shortcutPressed(std::move(shortcuts)),
      canRenderAudioDrag(std::move(canRender)),
      startAudioDrag(std::move(startDrag)),
      onNativeAudioDragStarted(std::move(dragStarted))
{
    closeButton.setTooltip("Close");
    closeButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    // Lets showFromHost give the keyboard focus to this component.
    setWantsKeyboardFocus(true);
    theme.addListener(*this);

    closeButton.onClick = [this] { window.closeButtonPressed(); };
    bypassToggle.onClick = [this] { bypassClicked(); };
    pinToggle.onClick = [this] { window.togglePinnedFromUser(); };

    bypassToggle.setActive(bypassed);
    // Visibility follows the setter, and the toggle is added with addChildComponent below because
    // addAndMakeVisible would show it even when there is no setter.
    bypassToggle.setVisible(static_cast<bool>(setBypassed));
    pinToggle.setActive(window.isPinned());

    addAndMakeVisible(closeButton);
    addChildComponent(bypassToggle);
    addAndMakeVisible(pinToggle);
    addAndMakeVisible(resizeHandle);

    if (editor != nullptr)
    {
        // Keys pressed in the editor arrive at the two-argument keyPressed through this
        // registration.
        editor->addKeyListener(this);
        addAndMakeVisible(*editor);
        // The editor was added last and would cover the grip in the corner. The false keeps this
        // from taking focus.
        resizeHandle.toFront(false);
    }
}

PluginEditorWindow::Content::~Content()
{
    // The editor is a member and still exists while this body runs, so the listener is withdrawn
    // before either side goes. The window must be alive too, as the log text reads its effect id.
    if (editor != nullptr)
        callEditorGuarded([this] { editor->removeKeyListener(this); },
                          "editor content destroy exception effect=" + windowEffectId());
    theme.removeListener(*this);
}

juce::String PluginEditorWindow::Content::windowEffectId() const
{
    return juce::String::fromUTF8(window.getEffectId().c_str());
}

void PluginEditorWindow::Content::mouseDown(const juce::MouseEvent& event)
{
    // Decided once per press: y 43 is in the header, y 44 is not. A drag begun in the header goes
    // on moving the window after the pointer leaves it, and one begun below never does.
    headerDragActive = event.y < header;
    if (! headerDragActive)
        return;
    window.toFront(true);
    dragger.startDraggingComponent(&window, event.getEventRelativeTo(&window));
}

void PluginEditorWindow::Content::mouseDrag(const juce::MouseEvent& event)
{
    // No constrainer is passed, so nothing here limits where the window may go.
    if (headerDragActive)
        dragger.dragComponent(&window, event.getEventRelativeTo(&window), nullptr);
}

void PluginEditorWindow::Content::mouseUp(const juce::MouseEvent&)
{
    headerDragActive = false;
}

void PluginEditorWindow::Content::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    // In a content shorter than the header, the header shrinks to the height there is.
    const int headerArea = std::min(height, header);
    const auto border = theme.colour(ThemeColourRole::desktopTransportFooterBorder);

    g.setColour(theme.colour(ThemeColourRole::appBackground));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);

    // Reaches 5 pixels under the editor, so only its top corners are rounded.
    juce::Path headerShape;
    headerShape.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(headerArea + 5), 5.0f,
                                    5.0f, true, true, false, false);
    g.setColour(theme.colour(ThemeColourRole::desktopTransportFooterBackground));
    g.fillPath(headerShape);

    g.setColour(border);
    g.fillRect(0, headerArea - 1, width, std::min(height, 1));
    // The half-pixel inset centres the one-pixel stroke on whole pixels, keeping the outline sharp
    // and inside the bounds. It is drawn after the fills, which would otherwise cover it.
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(0, width - 1)),
                           static_cast<float>(std::max(0, height - 1)), 5.0f, 1.0f);

    g.setColour(theme.colour(ThemeColourRole::primaryText));
    ui::drawFittedLine(g, pluginName, titleArea, monoFont(15.5f, juce::Font::bold), 1.0f, juce::Justification::centred);
}

bool PluginEditorWindow::Content::keyPressed(const juce::KeyPress& key)
{
    if (const auto result = pluginWindowKeyResult(key, transportPlayOverride, shortcutPressed))
        return *result;
    return juce::Component::keyPressed(key);
}

bool PluginEditorWindow::Content::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // A key without a result returns false, so the editor goes on handling it, whereas the
    // overload above passes such a key to the base class.
    return pluginWindowKeyResult(key, transportPlayOverride, shortcutPressed).value_or(false);
}

void PluginEditorWindow::Content::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // The layout depends on whether BYPASS is visible, so a change of its visibility has to be
    // followed by another call of resized.
    const auto layout = DesktopFloatingWindowHeader::layoutFor(width, height, bypassToggle.isVisible());
    closeButton.setBounds(layout.closeButton);
    pinToggle.setBounds(layout.pinToggle);
    bypassToggle.setBounds(layout.bypassToggle);
    titleArea = layout.titleArea;

    // At 400 by 300 the grip is 30 by 30 at (370, 270); at a width of 20 it shrinks to 20 and
    // starts at x 0, never at a negative position.
    resizeHandle.setBounds(width - std::min(width, 30), height - std::min(height, 30), std::min(width, 30),
                           std::min(height, 30));

    // Below 44 pixels of height the editor gets height 0, not a negative one.
    if (editor != nullptr)
        callEditorGuarded([&] { editor->setBounds(0, header, width, std::max(0, height - header)); },
                          "editor resized exception effect=" + windowEffectId());
    resizeHandle.toFront(false);
}

void PluginEditorWindow::Content::commitEditorSize()
{
    const int width = getWidth();
    const int editorHeight = getHeight() - header;
    // Unlike resized, which clamps to zero, a commit with no room for the editor is skipped and
    // leaves its size alone.
    if (editor == nullptr || width <= 0 || editorHeight <= 0)
        return;
    callEditorGuarded(
        [&] {
            editor->setSize(width, editorHeight);
            editor->setBounds(0, header, width, editorHeight);
            // JUCE calls resized by itself only when the size changes. The earlier layout may
            // already have set this size, so the explicit call makes the editor lay itself out in
            // any case.
            editor->resized();
            editor->repaint();
        },
        "editor resize commit exception effect=" + windowEffectId());
}

void PluginEditorWindow::Content::showPinned(bool pinned)
{
    pinToggle.setActive(pinned);
}

void PluginEditorWindow::Content::replaceHostCallbacks(bool bypassed, std::function<bool(bool)> bypassSetter,
                                                      std::function<bool()> playOverride)
{
    setBypassed = std::move(bypassSetter);
    transportPlayOverride = std::move(playOverride);
    // Must come before resized below, which reads this visibility to place the header's controls.
    bypassToggle.setVisible(static_cast<bool>(setBypassed));
    bypassToggle.setActive(bypassed);
    resized();
    repaint();
}

void PluginEditorWindow::Content::showBypassed(bool bypassed)
{
    bypassToggle.setActive(bypassed);
}

void PluginEditorWindow::Content::bypassClicked()
{
    if (! setBypassed)
        return;
    // The request is the opposite of what the toggle shows, so changes made elsewhere have to
    // reach it through showBypassed.
    const bool wanted = ! bypassToggle.isActive();
    // The toggle follows the insert only when the change was applied.
    if (setBypassed(wanted))
        bypassToggle.setActive(wanted);
}

bool PluginEditorWindow::Content::isInterestedInDragSource(const SourceDetails& details)
{
    // Without a callback every drag is declined, and JUCE then sends this target no enter, move or
    // drop.
    return canRenderAudioDrag ? canRenderAudioDrag(details.description) : false;
}

void PluginEditorWindow::Content::itemDragEnter(const SourceDetails& details)
{
    tryStartNativeAudioDrag(details);
}

void PluginEditorWindow::Content::itemDragMove(const SourceDetails& details)
{
    // Moves arrive repeatedly, which gives a refused start another chance; nativeDragActive stops
    // them once a drag has started.
    tryStartNativeAudioDrag(details);
}

// Leaving does not end the hold, so coming back within its time starts no second native drag.
void PluginEditorWindow::Content::itemDragExit(const SourceDetails&) {}

void PluginEditorWindow::Content::itemDropped(const SourceDetails&)
{
    nativeDragActive = false;
    // Flag and timer end together; a timer left running could clear the flag of a later drag.
    nativeDragHold.stopTimer();
}

bool PluginEditorWindow::Content::shouldDrawDragImageWhenOver()
{
    return true;
}

void PluginEditorWindow::Content::tryStartNativeAudioDrag(const SourceDetails& details)
{
    if (nativeDragActive || ! startAudioDrag)
        return;
    // Set before the callbacks run, so that a move delivered while the host is still starting the
    // drag returns at once.
    nativeDragActive = true;
    // The host holds unpinned windows on top before the drag starts, whether it starts or not.
    if (onNativeAudioDragStarted)
        onNativeAudioDragStarted();
    // The source is a weak reference and may be gone by now; this component then stands in for it.
    auto* source = details.sourceComponent.get();
    if (! startAudioDrag(details.description, source != nullptr ? *source : static_cast<juce::Component&>(*this)))
    {
        // The next move tries again.
        nativeDragActive = false;
        return;
    }
    nativeDragHold.startTimer(nativeDragHoldMs);
}

void PluginEditorWindow::Content::NativeDragHoldTimer::timerCallback()
{
    // A JUCE timer repeats until stopped, and the hold needs a single shot.
    stopTimer();
    content.nativeDragActive = false;
}

void PluginEditorWindow::Content::themeChanged()
{
    // The colours are looked up in paint, so a repaint is enough to pick up the new theme.
    repaint();
}

} // namespace nolk::desktop
