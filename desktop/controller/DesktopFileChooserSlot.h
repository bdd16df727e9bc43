#pragma once

// The controller's one file chooser of the desktop commands and the pads: opening another
// replaces, and so destroys, the one before. It remembers the folder of the last choice made in
// it, where the next chooser that has no folder of its own starts. Tests script the choosers
// through the launcher.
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

    // The folder of the last choice (a chosen folder itself, a chosen file's folder) while it
    // still exists, else the user's home folder.
    juce::File lastUsedFolder() const;

private:
    void remember(const juce::File& chosen);

    DesktopFileChooserLauncher scripted;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastChosenFolder;
};

} // namespace nolk::desktop
