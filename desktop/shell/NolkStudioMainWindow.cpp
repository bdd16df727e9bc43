#include "desktop/shell/NolkStudioMainWindow.h"

#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/shell/DesktopWindowColours.h"

namespace nolk::desktop
{

NolkStudioDesktopApplication::MainWindow::MainWindow(NolkStudioDesktopApplication& app)
    : juce::DocumentWindow("Nolk Studio", desktopWindowBackgroundColour(), juce::DocumentWindow::minimiseButton, true),
      application(app)
{
    // The header draws the window controls, so the frame has no title bar.
    setUsingNativeTitleBar(false);
    setTitleBarHeight(0);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton, false);
    setOpaque(false);
    setResizable(true, false);
    setResizeLimits(900, 600, 8192, 8192);

    setContentOwned(new DesktopPlayerComponent(), true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

NolkStudioDesktopApplication::MainWindow::~MainWindow()
{
    clearContentComponent();
}

void NolkStudioDesktopApplication::MainWindow::closeButtonPressed()
{
    application.systemRequestedQuit();
}

} // namespace nolk::desktop
