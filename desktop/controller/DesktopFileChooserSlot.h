#pragma once

// The controller's one file chooser of the desktop commands: opening another replaces, and so
// destroys, the one before. Tests script the choosers through the launcher.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::desktop
{

struct DesktopFileChooserRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String patterns;
    int flags = 0; // juce::FileBrowserComponent flags
};

// Shows a chooser and calls back with the choice (an empty file when cancelled).
using DesktopFileChooserLauncher =
    std::function<void(const DesktopFileChooserRequest&, std::function<void(juce::File)>)>;

class DesktopFileChooserSlot
{
public:
    // Empty: the platform's own chooser.
    explicit DesktopFileChooserSlot(DesktopFileChooserLauncher scripted = {});

    void launch(const DesktopFileChooserRequest& request, std::function<void(juce::File)> onChosen);
    bool holdsChooser() const noexcept { return chooser != nullptr; }

private:
    DesktopFileChooserLauncher scripted;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace nolk::desktop
