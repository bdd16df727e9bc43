#pragma once

#include "desktop/shell/DesktopHeaderIconButtons.h"
#include "desktop/shell/DesktopHeaderInlineValueStepper.h"
#include "desktop/shell/DesktopHeaderTitleComponent.h"
#include "desktop/shell/DesktopWindowMover.h"
#include "desktop/shell/MacWindowControlButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::runtime
{
class PerformanceStatusProvider;
}

namespace nolk::desktop
{

// What the header's buttons do: the three icon buttons and the three window buttons. Any may be
// empty; its button then does nothing.
struct DesktopHeaderActions
{
    std::function<void()> importFromPhone;
    std::function<void()> openMcpServer;
    std::function<void()> openSettings;
    std::function<void()> closeWindow;
    std::function<void()> minimiseWindow;
    std::function<void()> maximiseWindow;
};

// The bar across the top of the main window in place of a system title bar: window buttons,
// brand, version and project title, the TEMPO and SIG values and the phone, MCP and settings
// buttons. A press on the bar itself drags the window, a double click zooms it. It keeps no
// model data: values come from the callbacks, polled four times a second.
class DesktopHeader final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    static constexpr const char* versionText = "0.2.100";

    DesktopHeader(ui::ThemeSettings& theme, runtime::PerformanceStatusProvider& performanceStatus,
                  DesktopHeaderValueCallbacks tempo, DesktopHeaderValueCallbacks signature,
                  DesktopHeaderActions actions);
    ~DesktopHeader() override;

    DesktopHeaderTitleComponent& title() noexcept { return titleComponent; }
    DesktopHeaderInlineValueStepper& tempoStepper() noexcept { return tempo; }
    DesktopHeaderInlineValueStepper& signatureStepper() noexcept { return signature; }
    MacWindowControlButton& closeButton() noexcept { return closeControl; }
    MacWindowControlButton& minimiseButton() noexcept { return minimiseControl; }
    MacWindowControlButton& maximiseButton() noexcept { return maximiseControl; }
    GearSettingsButton& settingsButton() noexcept { return gear; }
    McpHeaderButton& mcpButton() noexcept { return mcp; }
    PhoneHeaderButton& phoneButton() noexcept { return phone; }

    // The title's share of the width r left between the window buttons and the right edge:
    // all of it up to 180, then 180 until r is 542, then r - 362.
    static int titleWidthFor(int availableWidth);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override;

    ui::ThemeSettings& theme;
    // Kept for the header's lifetime; nothing in the header reads it.
    [[maybe_unused]] runtime::PerformanceStatusProvider& performanceStatus;
    DesktopWindowMover windowMover;
    MacWindowControlButton closeControl { MacWindowControlKind::close };
    MacWindowControlButton minimiseControl { MacWindowControlKind::minimise };
    MacWindowControlButton maximiseControl { MacWindowControlKind::maximise };
    std::function<void()> closeAction;
    std::function<void()> minimiseAction;
    std::function<void()> maximiseAction;
    DesktopHeaderTitleComponent titleComponent;
    GearSettingsButton gear;
    McpHeaderButton mcp;
    PhoneHeaderButton phone;
    DesktopHeaderInlineValueStepper tempo;
    DesktopHeaderInlineValueStepper signature;
};

// What the header's window buttons do to the window that holds a component. Closing a document
// window goes through its close button's handling (the main window asks the controller to
// quit); without one, `quit` runs.
void closeTopLevelWindow(juce::Component& inside, const std::function<void()>& quit);
void minimiseTopLevelWindow(juce::Component& inside);
void toggleTopLevelFullScreen(juce::Component& inside);

} // namespace nolk::desktop
