/*
 * Puts two workspace hosts one above the other and keeps their split, pages and shared menu
 * overlay together. The ratio drives the layout: setState() or a splitter drag changes it, and
 * resized() turns it into rectangles. A drag runs the other way, from the splitter's wanted top
 * edge back to a ratio, and the owner hears of it once, on release. Page buttons switch their pane
 * first and then tell the owner.
 */
#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"

#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "desktop/shell/DesktopDetachedWorkspaceLayout.h"
#include "desktop/shell/DesktopHeader.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using ui::ThemeColourRole;

// The parts are built in the order of their declaration in the class, with theme and session first
// because the parts take them. The lambdas capture this and use the panes when they are called,
// not while they are built.
DesktopDetachedWorkspaceComponent::DesktopDetachedWorkspaceComponent(ui::ThemeSettings& themeToUse,
                                                                     runtime::ProjectSession& sessionToUse,
                                                                     PanePageCallback onPanePage,
                                                                     SplitRatioCallback onSplitRatio)
    : theme(themeToUse),
      session(sessionToUse),
      panePageCallback(std::move(onPanePage)),
      splitRatioCallback(std::move(onSplitRatio)),
      top(std::make_unique<DesktopLowerWorkspaceHost>(theme, session)),
      bottom(std::make_unique<DesktopLowerWorkspaceHost>(theme, session)),
      splitterBar(std::make_unique<HorizontalSplitter>(
          theme, [this](int splitterTop) { splitterDragged(splitterTop); }, [this] { splitterReleased(); })),
      windowHeader(std::make_unique<WorkspaceWindowHeader>(theme)),
      transport(std::make_unique<DesktopTransportFooter>(theme, session)),
      pageFooter(std::make_unique<DesktopWorkspaceFooter>(
          theme,
          [this](Page page) {
              top->setPage(page);
              if (panePageCallback)
                  panePageCallback(DesktopWorkspacePane::top, page);
          },
          [this](Page page) {
              bottom->setPage(page);
              if (panePageCallback)
                  panePageCallback(DesktopWorkspacePane::bottom, page);
          })),
      overlay(std::make_unique<ui::DropdownMenuOverlay>(theme))
{
    theme.addListener(*this);
    addAndMakeVisible(*windowHeader);
    addAndMakeVisible(*top);
    addAndMakeVisible(*bottom);
    addAndMakeVisible(*splitterBar);
    addAndMakeVisible(*pageFooter);
    addAndMakeVisible(*transport);
    // Added hidden, and last, so that an open menu lies in front of the panes and footers.
    addChildComponent(*overlay);
    // Both hosts hold a plain pointer to the same overlay, so it has to outlive them.
    top->setOptionsMenuOverlay(overlay.get());
    bottom->setOptionsMenuOverlay(overlay.get());
}

DesktopDetachedWorkspaceComponent::~DesktopDetachedWorkspaceComponent()
{
    // Unregistered before the parts go, so a theme change cannot reach a half-destroyed component.
    theme.removeListener(*this);
    // The order is written out because members would otherwise be destroyed in reverse order of
    // declaration, with the overlay first. The page footer goes before the panes since its
    // callbacks use them.
    pageFooter.reset();
    transport.reset();
    windowHeader.reset();
    splitterBar.reset();
    bottom.reset();
    top.reset();
    // Last: the panes close their open menus on it as they go.
    overlay.reset();
}

void DesktopDetachedWorkspaceComponent::setState(const DesktopWorkspaceWindowState& state)
{
    // Clamped before it is stored, so splitRatio() reports the value the layout works with.
    ratio = clampedWorkspaceSplitRatio(state.splitRatio);
    top->setPage(state.leftPage);
    bottom->setPage(state.rightPage);
    pageFooter->setSelectedPages(state.leftPage, state.rightPage);
    // A new ratio does not change this component's size, so JUCE would not call this by itself.
    resized();
}

void DesktopDetachedWorkspaceComponent::setInstrumentPluginChoicesProvider(
    std::function<std::vector<domain::ExternalPluginInsertState>()> provider)
{
    // The top host gets a copy and the bottom host the moved original; the other way round, the
    // top host would get a moved-from function. The next two setters keep the same order.
    top->setInstrumentPluginChoicesProvider(provider);
    bottom->setInstrumentPluginChoicesProvider(std::move(provider));
}

void DesktopDetachedWorkspaceComponent::setMidiInstrumentChoiceProviders(
    ui::PadsWorkspaceComponent::MidiOutputChoicesProvider midiOutputs,
    ui::PadsWorkspaceComponent::AudioInputChoicesProvider audioInputs)
{
    top->setMidiInstrumentChoiceProviders(midiOutputs, audioInputs);
    bottom->setMidiInstrumentChoiceProviders(std::move(midiOutputs), std::move(audioInputs));
}

void DesktopDetachedWorkspaceComponent::setAudioAssetResolver(
    std::function<juce::File(const domain::AudioSampleSource&)> resolver)
{
    top->setAudioAssetResolver(resolver);
    bottom->setAudioAssetResolver(std::move(resolver));
}

void DesktopDetachedWorkspaceComponent::setTransportActionOverrides(DesktopTransportFooter::ActionOverrides overrides)
{
    transport->setActionOverrides(std::move(overrides));
}

void DesktopDetachedWorkspaceComponent::setLoopToggleCallback(std::function<void()> onLoopChanged)
{
    transport->onLoopChanged = std::move(onLoopChanged);
}

void DesktopDetachedWorkspaceComponent::setAutomationPlaybackTick(std::optional<std::int64_t> tick)
{
    top->setAutomationPlaybackTick(tick);
    bottom->setAutomationPlaybackTick(tick);
}

void DesktopDetachedWorkspaceComponent::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ThemeColourRole::appBackground));
}

void DesktopDetachedWorkspaceComponent::resized()
{
    const auto layout = calculateDetachedWorkspaceLayout(getLocalBounds(), ratio);
    windowHeader->setBounds(layout.header);
    top->setBounds(layout.topPane);
    splitterBar->setBounds(layout.splitter);
    bottom->setBounds(layout.bottomPane);
    // The footer and the transport are siblings, both placed in this component's coordinates.
    // Subtracting the footer's position below gives the centre area in the footer's own: for 1280
    // x 760 the transport's 448, 702 becomes 448, 0.
    pageFooter->setBounds(layout.footer);
    transport->setBounds(layout.transport);
    // The page buttons go around the transport; the footer lays itself out again with it.
    pageFooter->setCentreArea(layout.transport - layout.footer.getPosition());
    // Called directly because setBounds() causes no layout when the footer's size is unchanged,
    // while the centre area may be new.
    pageFooter->resized();
    overlay->setBounds(getLocalBounds());
}

void DesktopDetachedWorkspaceComponent::splitterDragged(int splitterTop)
{
    // The first movement of a drag keeps the old ratio for the callback; later movements must not
    // overwrite it.
    if (!dragging)
    {
        dragStartRatio = ratio;
        dragging = true;
    }
    // The ratio comes back clamped, so the splitter stops at its limit even when the pointer goes
    // further.
    ratio = detachedSplitRatioForSplitterTop(splitterTop, getHeight());
    resized();
}

void DesktopDetachedWorkspaceComponent::splitterReleased()
{
    // A press without a drag moved nothing.
    if (!dragging)
        return;
    dragging = false;
    // A drag that ends within 0.001 of its start is not reported: 0.5 to 0.52 calls the owner, 0.5
    // to 0.5005 does not.
    if (splitRatioCallback && std::abs(ratio - dragStartRatio) > 0.001f)
        splitRatioCallback(dragStartRatio, ratio);
}

// --- Splitter ---------------------------------------------------------------------------------

DesktopDetachedWorkspaceComponent::HorizontalSplitter::HorizontalSplitter(ui::ThemeSettings& themeToUse,
                                                                         std::function<void(int)> dragged,
                                                                         std::function<void()> released)
    : theme(themeToUse), onDrag(std::move(dragged)), onDragEnd(std::move(released))
{
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
    theme.addListener(*this);
}

DesktopDetachedWorkspaceComponent::HorizontalSplitter::~HorizontalSplitter()
{
    theme.removeListener(*this);
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(hovered ? ThemeColourRole::workspaceSplitterHover : ThemeColourRole::workspaceSplitter));
    g.setColour(theme.colour(ThemeColourRole::timelineBorder));
    g.fillRect(0, getHeight() / 2, getWidth(), 1);
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseDown(const juce::MouseEvent&)
{
    // In the parent's coordinates, the same ones the layout uses.
    topAtMouseDown = getY();
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseDrag(const juce::MouseEvent& event)
{
    // The total distance is added to the top edge at the press, not to the current one, which the
    // owner has already moved during the drag; adding to that would count the movement twice.
    if (onDrag)
        onDrag(topAtMouseDown + event.getDistanceFromDragStartY());
}

void DesktopDetachedWorkspaceComponent::HorizontalSplitter::mouseUp(const juce::MouseEvent&)
{
    // Also called for a press without movement, which splitterReleased() filters out by its
    // dragging flag.
    if (onDragEnd)
        onDragEnd();
}

// --- Header -----------------------------------------------------------------------------------

DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::WorkspaceWindowHeader(ui::ThemeSettings& themeToUse)
    : theme(themeToUse)
{
    theme.addListener(*this);
    // The three controls pass this header to the helpers, which act on the top-level window around
    // it, so the header needs no reference to the window.
    closeControl.onClick = [this] { closeTopLevelWindow(*this, {}); };
    minimiseControl.onClick = [this] { minimiseTopLevelWindow(*this); };
    maximiseControl.onClick = [this] { toggleTopLevelFullScreen(*this); };
    for (auto* control : { &closeControl, &minimiseControl, &maximiseControl })
        addAndMakeVisible(*control);
}

DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::~WorkspaceWindowHeader()
{
    theme.removeListener(*this);
}

void DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ThemeColourRole::headerBackground));
    g.setColour(theme.colour(ThemeColourRole::headerBorder));
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
    // The controls end at x 86, so the title starts at 110, 24 after them. Below a width of 134
    // the start moves left to keep 24 free on the right: at 100 it is 76, and the title's width is
    // 0.
    const int left = 24 + std::min(getWidth() - 48, 86);
    g.setColour(theme.colour(ThemeColourRole::headerTitleText));
    drawLeftSpacedText(g, "NOLK STUDIO", { left, 0, std::max(0, getWidth() - 24 - left), getHeight() },
                       monoFont(20.0f, juce::Font::bold), 1.0f);
}

void DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::resized()
{
    // The buttons are 20 wide with a gap of 3, at x 20, 43 and 66, and centred vertically: y is 14
    // in a header 48 high.
    int x = 20;
    for (auto* control : { &closeControl, &minimiseControl, &maximiseControl })
    {
        control->setBounds(x, (getHeight() - 20) / 2, 20, 20);
        x += 23;
    }
}

void DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::mouseDown(const juce::MouseEvent& event)
{
    // A press, a drag and a double-click on the header outside its buttons go to the same mover,
    // since the window shows no title bar of its own.
    windowMover.mouseDown(*this, event);
}

void DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::mouseDrag(const juce::MouseEvent& event)
{
    windowMover.mouseDrag(*this, event);
}

void DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader::mouseDoubleClick(const juce::MouseEvent& event)
{
    windowMover.mouseDoubleClick(*this, event);
}

} // namespace nolk::desktop
