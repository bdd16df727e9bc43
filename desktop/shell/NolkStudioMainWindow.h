#pragma once

#include "desktop/shell/NolkStudioDesktopApplication.h"
#include "runtime/PerformanceStatusProvider.h"
#include "ui/theme/ThemeListener.h"

#include <memory>

namespace nolk::ui
{
class DropdownMenuLookAndFeel;
}

namespace nolk::desktop
{

class DesktopMainMenuModel;
class DesktopPlayerComponent;

// The one top-level window. It draws no title bar (the controller's header
// carries the window controls), shows the File, Edit, View and Help menus in a
// bar at its top (in the dropdown menus' look, as this system has no menu bar
// of its own) that F10 and Alt reach as well as the pointer, carries the
// controller below it, and keeps its position and size in the settings.
class NolkStudioDesktopApplication::MainWindow final : public juce::DocumentWindow, private ui::ThemeListener
{
public:
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 600;

    MainWindow(NolkStudioDesktopApplication& application, juce::ApplicationProperties& settings,
               DesktopDiagnosticsService& diagnostics);
    ~MainWindow() override;

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;

private:
    DesktopPlayerComponent& controller();
    void persistWindowBounds();
    void themeChanged() override;

    NolkStudioDesktopApplication& application;
    juce::ApplicationProperties& settings;
    // Handed to the controller, so it outlives it.
    runtime::PerformanceStatusProvider performanceStatus;
    std::unique_ptr<DesktopMainMenuModel> menuModel;
    // Uses the controller's theme, so it goes before the controller.
    std::unique_ptr<ui::DropdownMenuLookAndFeel> menuLook;
    // The first placement stores nothing; every move and resize after it does.
    bool boundsPersistenceArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};

} // namespace nolk::desktop
