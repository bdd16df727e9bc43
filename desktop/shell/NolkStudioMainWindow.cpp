/*
 * Builds the top-level window around one content component, connects the menu to it and stores the
 * window's bounds as they change. The content must exist first, because the menu model, the menu
 * look and the theme listener all draw on it. Quit requests from the menu and the close button
 * both go to the application, and keys that nothing inside the window took are offered to the menu
 * bar. The destructor detaches the window from the content before deleting it.
 */
#include "desktop/shell/NolkStudioMainWindow.h"

#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/DesktopDisplayAreas.h"
#include "desktop/shell/DesktopMainMenuModel.h"
#include "desktop/shell/DesktopMainWindowPlacement.h"
#include "desktop/shell/DesktopWindowShowing.h"
#include "ui/menu/DropdownMenuLookAndFeel.h"
#include "ui/menu/KeyboardMenuBar.h"
#include "ui/theme/ThemeSettings.h"
#include "ui/theme/ThemePalette.h"

namespace nolk::desktop
{

NolkStudioDesktopApplication::MainWindow::MainWindow(NolkStudioDesktopApplication& app,
                                                     juce::ApplicationProperties& settingsStore,
                                                     DesktopDiagnosticsService& diagnostics)
    : juce::DocumentWindow("Nolk Studio", ui::ThemePalette::modernDefaults().colour(ui::ThemeColourRole::appBackground),
                           juce::DocumentWindow::minimiseButton, true),
      application(app),
      settings(settingsStore)
{
    // The header draws the window controls, so the frame has no title bar. The
    // window is square-cornered and opaque here: nothing may show through it.
    setUsingNativeTitleBar(false);
    setTitleBarHeight(0);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton, false);
    setOpaque(true);
    setResizable(true, false);
    setResizeLimits(minimumWidth, minimumHeight, 8192, 8192);

    // The window owns the content from here on. Fitting to the content's size may resize the
    // window, which stores nothing because persistence is not armed yet.
    setContentOwned(new DesktopPlayerComponent(settings, performanceStatus, diagnostics), true);

    DesktopMainMenuModel::ApplicationHooks hooks;
    hooks.quit = [this] { application.systemRequestedQuit(); };
    // Looked up on each call rather than captured, since the application destroys the updater
    // before this window at shutdown.
    hooks.updater = [this] { return application.getUpdater(); };
    hooks.openUserGuide = [this](const juce::File& guide) { controller().openUserGuide(guide); };
    menuModel = std::make_unique<DesktopMainMenuModel>(controller(), std::move(hooks));
    // This call sets up the menu bar area with a standard bar, which the keyboard bar then
    // replaces; the window owns the replacement.
    setMenuBar(menuModel.get());
    // The framework's own bar, made reachable from the keyboard.
    setMenuBarComponent(new ui::KeyboardMenuBar(menuModel.get()));
    menuLook = std::make_unique<ui::DropdownMenuLookAndFeel>(controller().themeSettings());
    // The bar hands its look on to the menus it opens.
    if (auto* bar = getMenuBarComponent())
        bar->setLookAndFeel(menuLook.get());
    controller().themeSettings().addListener(*this);
    addKeyListener(&menuModel->shortcutKeys());
    controller().onMenuStateChanged = [this] { menuModel->menuStateChanged(); };

    setBounds(resolveInitialMainWindowBounds(*settings.getUserSettings(), activeDisplayUserAreas()));
    boundsPersistenceArmed = true;
    showWithFirstFramePainted(*this);
}

NolkStudioDesktopApplication::MainWindow::~MainWindow()
{
    // The callback captures this window and uses the menu model, so it is cleared while both still
    // exist.
    controller().onMenuStateChanged = nullptr;
    controller().themeSettings().removeListener(*this);
    removeKeyListener(&menuModel->shortcutKeys());
    // Deletes the bar, which must go before the look and the model it uses.
    setMenuBar(nullptr);
    menuLook.reset();
    persistWindowBounds();
    clearContentComponent();
    menuModel.reset();
}

void NolkStudioDesktopApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();
    persistWindowBounds();
}

void NolkStudioDesktopApplication::MainWindow::moved()
{
    juce::DocumentWindow::moved();
    persistWindowBounds();
}

bool NolkStudioDesktopApplication::MainWindow::keyPressed(const juce::KeyPress& key)
{
    // Reached only by keys that nothing inside the window took.
    if (auto* bar = dynamic_cast<ui::KeyboardMenuBar*>(getMenuBarComponent()); bar != nullptr && bar->keyPressedInWindow(key))
        return true;
    return juce::DocumentWindow::keyPressed(key);
}

void NolkStudioDesktopApplication::MainWindow::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    if (auto* bar = dynamic_cast<ui::KeyboardMenuBar*>(getMenuBarComponent()))
        bar->modifierKeysChanged(modifiers);
    // Unlike a key press, a modifier change is not consumed by the bar; the base class is told as
    // well.
    juce::DocumentWindow::modifierKeysChanged(modifiers);
}

void NolkStudioDesktopApplication::MainWindow::themeChanged()
{
    if (auto* bar = getMenuBarComponent())
        bar->repaint();
}

void NolkStudioDesktopApplication::MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}

DesktopPlayerComponent& NolkStudioDesktopApplication::MainWindow::controller()
{
    // The cast is unchecked: it holds only from setContentOwned in the constructor until
    // clearContentComponent in the destructor.
    return *static_cast<DesktopPlayerComponent*>(getContentComponent());
}

void NolkStudioDesktopApplication::MainWindow::persistWindowBounds()
{
    if (boundsPersistenceArmed)
        persistMainWindowBounds(*settings.getUserSettings(), getBounds(), activeDisplayUserAreas());
}

} // namespace nolk::desktop
