#pragma once

// The PROJECT page's EXPORT (a portable package file, after a save when the project has
// unsaved changes or no place yet) and the render dialog's DESTINATION chooser.
#include "desktop/controller/DesktopFileChooserSlot.h"
#include "project/ProjectOperationResult.h"

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopProjectExport
{
public:
    struct Ports
    {
        // The controller's save flow; calls the continuation only after an ok save.
        std::function<void(std::function<void()> onSaved)> beginSaveProject;
        std::function<void(const project::ProjectOperationResult&)> finishProjectResult;
        juce::File exportFolder;  // Documents/"Nolk Studio Exports"
        juce::File libraryFolder; // Documents/"Nolk Studio Projects"
    };

    DesktopProjectExport(runtime::ProjectSession& session, DesktopFileChooserSlot& chooser, Ports ports);

    void beginExportProject();
    // Calls back (folder, its full path, "") only when an existing folder was chosen.
    void chooseRenderDestination(std::function<void(juce::File, juce::String, juce::String)> chosen);

private:
    void chooseExportFile();

    runtime::ProjectSession& session;
    DesktopFileChooserSlot& chooser;
    Ports ports;
};

} // namespace nolk::desktop
