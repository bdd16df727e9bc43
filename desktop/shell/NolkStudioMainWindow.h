#pragma once

#include "desktop/shell/NolkStudioDesktopApplication.h"

namespace nolk::desktop
{

// The one top-level window; its only content is the controller component.
class NolkStudioDesktopApplication::MainWindow final : public juce::DocumentWindow
{
public:
    explicit MainWindow(NolkStudioDesktopApplication& application);
    ~MainWindow() override;

    void closeButtonPressed() override;

private:
    NolkStudioDesktopApplication& application;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainWindow)
};

} // namespace nolk::desktop
