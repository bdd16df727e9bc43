/*
 * Declares the content of the detached window together with its splitter and header, two nested
 * components defined after the outer class. The owner passes its state in through setState() and
 * hears of the user's changes through two callbacks, one for a pane's page and one for the split.
 * The component owns its parts but holds the theme and the session by reference, so both must
 * outlive it.
 */
#pragma once

#include "desktop/shell/DesktopTransportFooter.h"
#include "desktop/shell/DesktopWindowMover.h"
#include "desktop/shell/DesktopWorkspaceFooter.h"
#include "desktop/shell/MacWindowControlButton.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace nolk::desktop
{

// The name is enough here, as the state is passed by reference.
struct DesktopWorkspaceWindowState;

// Tells the page callback which pane changed. The top pane shows the state's left page, the bottom
// pane its right page.
enum class DesktopWorkspacePane : int
{
    top = 0,
    bottom = 1,
};

// The content of the detached workspace window: a header, two lower-workspace hosts one above
// the other with a splitter between them, and a footer with the transport in the middle and a
// group of page buttons for each pane around it.
class DesktopDetachedWorkspaceComponent final : public juce::Component, private ui::ThemeListener
{
public:
    // Named here and defined below; the unique_ptr members can do with the names because the
    // constructor and destructor are defined in the .cpp file.
    class HorizontalSplitter;
    class WorkspaceWindowHeader;

    using PanePageCallback = std::function<void(DesktopWorkspacePane, Page)>;
    using SplitRatioCallback = std::function<void(float ratioAtDragStart, float newRatio)>;

    // Either callback may be empty. The split callback runs when a drag ends, not during it.
    DesktopDetachedWorkspaceComponent(ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                      PanePageCallback onPanePage, SplitRatioCallback onSplitRatio);
    ~DesktopDetachedWorkspaceComponent() override;

    // The controller's state: the left page shows on top, the right page below, and the split.
    void setState(const DesktopWorkspaceWindowState& state);
    // The current clamped ratio, which also changes while a drag is under way.
    float splitRatio() const noexcept { return ratio; }

    // Hooks for both hosts; each replaces what was set before.
    void setInstrumentPluginChoicesProvider(std::function<std::vector<domain::ExternalPluginInsertState>()> provider);
    void setMidiInstrumentChoiceProviders(ui::PadsWorkspaceComponent::MidiOutputChoicesProvider midiOutputs,
                                          ui::PadsWorkspaceComponent::AudioInputChoicesProvider audioInputs);
    void setAudioAssetResolver(std::function<juce::File(const domain::AudioSampleSource&)> resolver);
    // This hook and the next go to the transport footer, not to the hosts.
    void setTransportActionOverrides(DesktopTransportFooter::ActionOverrides overrides);
    void setLoopToggleCallback(std::function<void()> onLoopChanged);
    // Goes to both hosts; an empty tick is passed on as it is.
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick);

    // The references from these accessors are valid as long as this component lives.
    DesktopLowerWorkspaceHost& topHost() noexcept { return *top; }
    DesktopLowerWorkspaceHost& bottomHost() noexcept { return *bottom; }
    HorizontalSplitter& splitter() noexcept { return *splitterBar; }
    WorkspaceWindowHeader& header() noexcept { return *windowHeader; }
    DesktopTransportFooter& transportFooter() noexcept { return *transport; }
    DesktopWorkspaceFooter& workspaceFooter() noexcept { return *pageFooter; }
    ui::DropdownMenuOverlay& menuOverlay() noexcept { return *overlay; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void splitterDragged(int splitterTop);
    void splitterReleased();

    // Declared before the parts, because the constructor builds the parts from these members.
    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    PanePageCallback panePageCallback;
    SplitRatioCallback splitRatioCallback;
    std::unique_ptr<DesktopLowerWorkspaceHost> top;
    std::unique_ptr<DesktopLowerWorkspaceHost> bottom;
    std::unique_ptr<HorizontalSplitter> splitterBar;
    std::unique_ptr<WorkspaceWindowHeader> windowHeader;
    std::unique_ptr<DesktopTransportFooter> transport;
    std::unique_ptr<DesktopWorkspaceFooter> pageFooter;
    // Shared by both hosts through a plain pointer; the destructor releases it after them.
    std::unique_ptr<ui::DropdownMenuOverlay> overlay;
    // The top pane's share of the height left for the two panes; half until setState() is called.
    float ratio = 0.5f;
    // Has a meaning only while dragging is true.
    float dragStartRatio = 0.5f;
    // Set by the first movement, not by the press, and cleared on release.
    bool dragging = false;
};

// Does not move itself: it reports where its top edge should go, and the owner computes the split
// and lays out again.
class DesktopDetachedWorkspaceComponent::HorizontalSplitter final : public juce::Component, private ui::ThemeListener
{
public:
    HorizontalSplitter(ui::ThemeSettings& theme, std::function<void(int splitterTop)> onDrag,
                       std::function<void()> onDragEnd);
    ~HorizontalSplitter() override;

    bool isHovered() const noexcept { return hovered; }

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    // Receives the wanted top edge in the parent's coordinates, not yet limited to the allowed
    // range.
    std::function<void(int)> onDrag;
    std::function<void()> onDragEnd;
    // The fixed base of a whole drag, taken at the press.
    int topAtMouseDown = 0;
    bool hovered = false;
};

// Stands in for the window's title bar: it draws the title, holds the three window controls and
// passes mouse events on its free area to the mover.
class DesktopDetachedWorkspaceComponent::WorkspaceWindowHeader final : public juce::Component,
                                                                       private ui::ThemeListener
{
public:
    explicit WorkspaceWindowHeader(ui::ThemeSettings& theme);
    ~WorkspaceWindowHeader() override;

    MacWindowControlButton& closeButton() noexcept { return closeControl; }
    MacWindowControlButton& minimiseButton() noexcept { return minimiseControl; }
    MacWindowControlButton& maximiseButton() noexcept { return maximiseControl; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }

    ui::ThemeSettings& theme;
    DesktopWindowMover windowMover;
    MacWindowControlButton closeControl { MacWindowControlKind::close };
    MacWindowControlButton minimiseControl { MacWindowControlKind::minimise };
    MacWindowControlButton maximiseControl { MacWindowControlKind::maximise };
};

} // namespace nolk::desktop
